// A library that the resident-pages tests load and unload while pages are given back. Its table of
// functions holds addresses, which the loader writes when it loads the library (the table is made
// read-only afterwards): a page of it given back while or after the loader wrote it would hold the
// file's unrelocated content.

namespace {

int relocatedOne()
{
    return 1;
}

int relocatedTwo()
{
    return 2;
}

} // namespace

using RelocatedFunction = int (*)();

// Exported, so that the compiler cannot assume its content and must read it.
extern "C" __attribute__((visibility("default"))) const RelocatedFunction qstRelocatedTable[]
    = { &relocatedOne, &relocatedTwo };

extern "C" __attribute__((visibility("default"))) int qstSumOfRelocatedTable()
{
    int sum = 0;
    for (const auto function : qstRelocatedTable) {
        sum += function();
    }
    return sum;
}
