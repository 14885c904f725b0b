#pragma once

#include <string_view>

namespace qst {

// The texts of the sign-in window. The window shows the device-limit notice's four; the form's
// own texts are fixed in its view, several of them equal to the ones here.
struct AuthStrings {
    std::string_view loginHeadingTitle = "Login";
    std::string_view signUpHeadingTitle = "Create Account";
    std::string_view namePlaceHolder = "Name";
    std::string_view loginEmailPlaceHolder = "Email";
    std::string_view signUpEmailPlaceHolder = "Your email address";
    std::string_view passwordPlaceHolder = "Password";
    std::string_view passwordValidationText
        = "Password must be at least 8 characters long and contain an uppercase letter, lowercase letter, number, "
          "and symbol. (No spaces)";
    std::string_view forgotPassowordButtonText = "Forgot password";
    std::string_view loginButtonText = "Login";
    std::string_view signUpTermsOfServiceText
        = "By clicking Sign up, you agree to the [Terms of Service ](https://quellstay.com/terms) and "
          "[Privacy Policy ](https://quellstay.com/privacy).";
    std::string_view signInTermsOfServiceText
        = "By clicking Sign in, you agree to the [Terms of Service ](https://quellstay.com/terms) and "
          "[Privacy Policy ](https://quellstay.com/privacy).";
    std::string_view signUpButtonText = "Sign up";
    std::string_view appleButtonText = "Continue with Apple";
    std::string_view googleButtonText = "Continue with Google";
    std::string_view loginFooterText = "Don't have an account?";
    std::string_view signUpFooterText = "Already have an account?";
    std::string_view needHelpText = "Need help?";
    std::string_view contactUsText = "Contact us";
    std::string_view deviceLimitReachedTitleText = "🚫 Device Limit Reached";
    std::string_view deviceLimitReachedBodyText
        = "You've already added the maximum number of devices to your account.\n\n"
          "👉 To log in here, open Quellstay on one of your other devices. Then go to the You tab -> Manage Devices "
          "to remove an older device.";
};

} // namespace qst
