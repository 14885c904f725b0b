#include "QSTShared/Json.h"

namespace qst {

namespace {

std::string message(const std::string& path, const std::string& reason)
{
    if (path.empty()) {
        return "JSON decoding failed: " + reason;
    }
    return "JSON decoding failed at \"" + path + "\": " + reason;
}

} // namespace

JsonDecodeError::JsonDecodeError(std::string path, std::string reason)
    : std::runtime_error(message(path, reason)), path_(std::move(path)), reason_(std::move(reason))
{
}

JsonDecodeError JsonDecodeError::nested(std::string_view outer) const
{
    std::string path(outer);
    if (!path_.empty()) {
        if (path_.front() != '[') {
            path += '.';
        }
        path += path_;
    }
    return JsonDecodeError(std::move(path), reason_);
}

namespace json_detail {

std::string describe(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a text";
    case Json::value_t::boolean:
        return "a Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a number with a fraction";
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return "an unsupported value";
}

void fail(std::string_view reason)
{
    throw JsonDecodeError("", std::string(reason));
}

} // namespace json_detail

// Parsing, copying and destroying a value recurse once per level of nesting, so a hostile
// document a few hundred kilobytes long would otherwise exhaust the stack. Brackets inside texts
// do not count; for text that is not JSON at all the parser reports the error.
void checkJsonNesting(std::string_view text)
{
    int depth = 0;
    bool inText = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inText = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inText = true;
            break;
        case '[':
        case '{':
            if (++depth > maxJsonDepth) {
                throw JsonDecodeError("", "nested deeper than " + std::to_string(maxJsonDepth) + " levels");
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
}

Json parseJson(std::string_view text)
{
    checkJsonNesting(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        // Syntax errors, and numbers too large for a double (1e400), which the parser reports
        // as out_of_range rather than parse_error.
        throw JsonDecodeError("", std::string("not valid JSON: ") + error.what());
    }
}

Json parseJson(const QByteArray& bytes)
{
    return parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray dumpJson(const Json& json)
{
    try {
        const std::string text = json.dump();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const Json::type_error& error) {
        throw JsonEncodeError(std::string("JSON encoding failed: ") + error.what());
    }
}

} // namespace qst
