#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// The service environment every endpoint URL is built on.
enum class ApiEnv { prod, dev, stage };

// The fixed base URL of an environment: "https://" and the host, no trailing "/".
std::string apiEnvRawValue(ApiEnv env);

// The environment whose raw value is exactly `text`; no value for any other text.
std::optional<ApiEnv> apiEnvFromRawValue(std::string_view text);

// "Prod", "Dev", "Stage".
std::string apiEnvDisplayName(ApiEnv env);

// The case name, as the start-up banner prints it: "prod", "dev", "stage".
std::string apiEnvCaseName(ApiEnv env);

// The name of the variable that, when set, replaces the base URL of every environment.
inline constexpr std::string_view kApiBaseUrlVariable = "QUELLSTAY_API_BASE_URL";

// The base URL that endpoint paths are appended to: the raw value of `env`, or the value of
// QUELLSTAY_API_BASE_URL when it is set to an http(s) URL (a trailing "/" is dropped).
std::string apiEnvBaseUrl(ApiEnv env);

} // namespace qst
