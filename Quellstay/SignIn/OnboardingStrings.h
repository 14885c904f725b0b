#pragma once

#include <string>

namespace qst {

// The texts of the welcome page's two buttons, given by whoever builds the page.
struct OnboardingStrings {
    std::string signInButton;
    std::string createAnAccountButton;
};

} // namespace qst
