#pragma once

#include <array>
#include <string_view>

namespace qst {

// The product's fixed texts: links to the maker's web site and web application, the folder name,
// the affirmation sentence that approval requests carry, the support address, and the
// encouragement sentences for a triggered rule.
struct SharedStrings {
    static constexpr std::string_view termsURL = "https://quellstay.com/terms";
    static constexpr std::string_view privacyURL = "https://quellstay.com/privacy";
    static constexpr std::string_view ourMissionURL = "https://quellstay.com/ourmission";
    static constexpr std::string_view faqURL = "https://quellstay.com/#FAQ";
    static constexpr std::string_view deleteAccountURL = "https://quellstay.com/delete-account";
    static constexpr std::string_view webAppLoginURL = "https://app.quellstay.com/login";
    static constexpr std::string_view webAppURL = "https://app.quellstay.com";
    static constexpr std::string_view websiteURL = "https://quellstay.com/";

    // The product's folder in the user's data folder.
    static constexpr std::string_view appFolderName = "Quellstay";

    // Sent to the service byte for byte as the confirmation text of approval requests: the two
    // missing blanks ("actionresponsibly", "boundaries,valuing") are part of the text.
    static constexpr std::string_view solemnAffirmation
        = "I solemnly affirm that I aim to use this actionresponsibly and cross my boundaries,valuing my time and "
          "holistic well being.";

    static constexpr std::string_view supportEmail = "support@quellstay.com";

    static constexpr std::array<std::string_view, 100> ruleTriggeredMessages {
        "Quellstay detected activity outside your rules — stay encouraged.",
        "One of your rules was triggered — Quellstay is here for you.",
        "Quellstay flagged activity against your rules — progress is still yours.",
        "Your rules were crossed — Quellstay reminds you every step matters.",
        "Rule alert — Quellstay is walking with you in strength.",
        "Quellstay caught activity outside your boundaries — tomorrow is new.",
        "A rule was triggered — Quellstay says don’t lose heart.",
        "Quellstay detected a violation of your rules — grace is still yours.",
        "Quellstay flagged a boundary — keep pressing forward.",
        "Your commitments matter — Quellstay is here to support you.",
        "A boundary was crossed — Quellstay is with you on this journey.",
        "Quellstay detected activity against your commitments — courage is rising.",
        "One of your rules was flagged — Quellstay reminds you change is possible.",
        "Quellstay caught activity outside your rules — you’re not alone.",
        "A rule violation was detected — Quellstay is for your freedom.",
        "Quellstay triggered a boundary alert — hope is alive in you.",
        "One of your commitments was tested — Quellstay stands with you.",
        "Rule alert — Quellstay reminds you each choice matters.",
        "Quellstay flagged activity outside your limits — stay strong.",
        "A rule was crossed — Quellstay says your progress is real.",
        "Quellstay detected boundary activity — recovery is still yours.",
        "Your limits were tested — Quellstay is on your side.",
        "Quellstay flagged a rule — you are still moving forward.",
        "One of your boundaries was crossed — Quellstay holds hope with you.",
        "Quellstay caught a violation — tomorrow is another chance.",
        "Rule alert — Quellstay says your healing matters.",
        "Quellstay noticed activity outside your guidelines — stay steady.",
        "A rule was tested — Quellstay encourages your resilience.",
        "Quellstay flagged an alert — your commitment still stands.",
        "A boundary violation was detected — Quellstay is faithful with you.",
        "Quellstay caught activity against your standards — growth continues.",
        "One of your rules was tested — Quellstay is for your breakthrough.",
        "Quellstay triggered a reminder — you are not defined by setbacks.",
        "Rule alert — Quellstay says every step forward counts.",
        "A rule violation was flagged — Quellstay is cheering you on.",
        "Quellstay detected activity outside your standards — hope remains.",
        "A boundary was crossed — Quellstay says grace is greater.",
        "Quellstay flagged activity against your values — progress holds.",
        "Your commitments were tested — Quellstay says stay the course.",
        "Quellstay caught a rule alert — tomorrow brings strength.",
        "A rule trigger was noticed — Quellstay is with you in this.",
        "Quellstay flagged an action — you are still on the journey.",
        "One of your limits was crossed — Quellstay says don’t give up.",
        "Quellstay noticed a violation — healing is still possible.",
        "A boundary alert was triggered — Quellstay is walking with you.",
        "Quellstay flagged activity against your commitments — be encouraged.",
        "One of your rules was broken — Quellstay reminds you of your strength.",
        "Quellstay detected a step outside your goals — tomorrow is open.",
        "Rule alert — Quellstay says your story isn’t over.",
        "Quellstay flagged a boundary — you are still making progress.",
        "Your limits were stretched — Quellstay stands beside you.",
        "Quellstay triggered a violation — keep hope alive.",
        "A rule was challenged — Quellstay says you’re not alone.",
        "Quellstay caught boundary activity — strength grows in trials.",
        "One of your rules was flagged — Quellstay says each moment matters.",
        "Quellstay detected a boundary test — courage is still yours.",
        "Rule alert — Quellstay reminds you to press on.",
        "A violation was flagged — Quellstay is steady in support.",
        "Quellstay triggered a reminder — healing takes time.",
        "A boundary was tested — Quellstay is for your good.",
        "Quellstay flagged rule-breaking — your commitment is stronger.",
        "One of your rules was crossed — Quellstay says try again tomorrow.",
        "Quellstay detected activity against your goals — progress is still alive.",
        "Rule alert — Quellstay is holding hope with you.",
        "Quellstay caught activity outside your commitments — grace meets you here.",
        "A violation was flagged — Quellstay says don’t lose sight.",
        "Quellstay noticed a rule cross — you are still valued.",
        "Your commitments were tested — Quellstay says you are growing.",
        "Quellstay triggered a boundary — tomorrow is fresh.",
        "Rule alert — Quellstay is here for every step.",
        "Quellstay flagged your rule — stay encouraged through setbacks.",
        "A limit was crossed — Quellstay holds you in hope.",
        "Quellstay noticed activity outside your path — healing continues.",
        "One of your rules was broken — Quellstay stands with you.",
        "Quellstay detected violation activity — courage is building.",
        "A boundary alert was raised — Quellstay is beside you.",
        "Quellstay flagged your commitment — grace still surrounds you.",
        "One of your rules was tested — Quellstay reminds you of progress.",
        "Quellstay caught a violation — tomorrow is bright.",
        "Rule alert — Quellstay says you are still free to grow.",
        "Quellstay triggered a reminder — setbacks don’t erase progress.",
        "A rule violation occurred — Quellstay is faithful with you.",
        "Quellstay flagged your boundary — courage remains.",
        "One of your rules was crossed — Quellstay is for your future.",
        "Quellstay detected activity outside your standards — keep pressing on.",
        "A commitment was tested — Quellstay holds hope for you.",
        "Quellstay caught rule activity — your journey matters.",
        "Rule alert — Quellstay says new days bring new chances.",
        "Quellstay flagged a violation — you’re still on the path.",
        "A rule was broken — Quellstay is for your restoration.",
        "Quellstay noticed a boundary cross — encouragement is yours.",
        "Your limits were challenged — Quellstay says stay strong.",
        "Quellstay triggered an alert — tomorrow is full of hope.",
        "Rule violation detected — Quellstay says courage grows here.",
        "Quellstay flagged a boundary — grace is always with you.",
        "A commitment was crossed — Quellstay encourages your steps.",
        "Quellstay caught activity against your values — your strength remains.",
        "One of your rules was tested — Quellstay is by your side.",
        "Quellstay detected a boundary alert — healing belongs to you.",
        "Rule alert — Quellstay says every effort matters.",
    };
};

} // namespace qst
