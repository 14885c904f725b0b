#pragma once

#include <exception>
#include <string>

namespace qst {

// What a job run on a thread pool threw, in words for the log. QtConcurrent::run hands on what a
// job throws through its future, wrapped in a QUnhandledException unless it is a QException: this
// reads the exception inside.
std::string jobFailure(std::exception_ptr thrown);

} // namespace qst
