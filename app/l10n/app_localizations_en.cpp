/*
 * Supplies the English interface texts for the application frame. Each text method returns one
 * fixed literal, and premiumFeatureDescription splices a caller-supplied feature name between two
 * fixed parts. The constructor only passes the code "en" to AppLocalizations. No method touches
 * state, so they can be called in any order and give the same string on every call.
 */
#include "app_localizations_en.h"

namespace zoda {

// Passes "en" up to the AppLocalizations base. The text methods below do not consult it; each
// returns its literal directly.
AppLocalizationsEn::AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}

QString AppLocalizationsEn::about() const {
    // QStringLiteral creates the string data at compile time, so the QString returned here and
    // throughout the file needs no conversion or allocation of character data at run time.
    return QStringLiteral("About");
}
QString AppLocalizationsEn::alreadyHaveAccount() const {
    return QStringLiteral("Already have an account?");
}
QString AppLocalizationsEn::appearance() const {
    return QStringLiteral("Appearance");
}
QString AppLocalizationsEn::bookmarks() const {
    return QStringLiteral("Bookmarks");
}
QString AppLocalizationsEn::continueWithoutAccount() const {
    return QStringLiteral("Continue without account");
}
QString AppLocalizationsEn::createAccount() const {
    return QStringLiteral("Create Account");
}
QString AppLocalizationsEn::creatingAccount() const {
    return QStringLiteral("Creating your account...");
}
QString AppLocalizationsEn::darkMode() const {
    return QStringLiteral("Dark Mode");
}
QString AppLocalizationsEn::dontHaveAccount() const {
    return QStringLiteral("Don't have an account?");
}
QString AppLocalizationsEn::downloads() const {
    return QStringLiteral("Downloads");
}
QString AppLocalizationsEn::earlyAccessVersion() const {
    // The upper-case form is part of the literal itself. Nothing in this class changes case, so
    // the display depends on the text exactly as written.
    return QStringLiteral("EARLY ACCESS VERSION");
}
QString AppLocalizationsEn::emailAddress() const {
    return QStringLiteral("Email Address");
}
QString AppLocalizationsEn::error() const {
    return QStringLiteral("Error");
}
QString AppLocalizationsEn::explorer() const {
    return QStringLiteral("Explorer");
}
QString AppLocalizationsEn::extensionStore() const {
    return QStringLiteral("Extension Store");
}
QString AppLocalizationsEn::feedbackHint() const {
    return QStringLiteral("Tell us what you think...");
}
QString AppLocalizationsEn::feedbackInputHint() const {
    // A longer variant of feedbackHint that adds bug reports and suggestions. The two literals are
    // independent, so editing one leaves the other as it is.
    return QStringLiteral("Tell us what you think, report bugs, or suggest improvements...");
}
QString AppLocalizationsEn::feedbackInvaluable() const {
    return QStringLiteral("Your feedback is invaluable in helping us improve.");
}
QString AppLocalizationsEn::feedbackSent() const {
    return QStringLiteral("Thank you for your feedback!");
}
QString AppLocalizationsEn::fossilPages() const {
    return QStringLiteral("Fossil Pages");
}
QString AppLocalizationsEn::fullName() const {
    return QStringLiteral("Full Name");
}
QString AppLocalizationsEn::general() const {
    return QStringLiteral("General");
}
QString AppLocalizationsEn::goodAfternoon() const {
    return QStringLiteral("Good Afternoon");
}
QString AppLocalizationsEn::goodEvening() const {
    return QStringLiteral("Good Evening");
}
QString AppLocalizationsEn::goodMorning() const {
    return QStringLiteral("Good Morning");
}
QString AppLocalizationsEn::helpUsImprove() const {
    return QStringLiteral("Help us improve ZODA Browser");
}
QString AppLocalizationsEn::history() const {
    return QStringLiteral("History");
}
QString AppLocalizationsEn::howWouldYouRate() const {
    return QStringLiteral("How would you rate your experience?");
}
QString AppLocalizationsEn::joinCommunity() const {
    return QStringLiteral("Join the ZODA Browser community");
}
QString AppLocalizationsEn::language() const {
    return QStringLiteral("Language");
}
QString AppLocalizationsEn::letsExplore() const {
    return QStringLiteral("Let's Explore!");
}
QString AppLocalizationsEn::lightMode() const {
    return QStringLiteral("Light Mode");
}
QString AppLocalizationsEn::maybeLater() const {
    return QStringLiteral("Maybe Later");
}
QString AppLocalizationsEn::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsEn::password() const {
    return QStringLiteral("Password");
}
QString AppLocalizationsEn::passwordTooShort() const {
    // The number 6 is embedded in the message. It does not come from any constant, so a new length
    // rule needs this text edited in each locale.
    return QStringLiteral("Password must be at least 6 characters");
}
QString AppLocalizationsEn::pleaseEnterEmail() const {
    return QStringLiteral("Please enter your email");
}
QString AppLocalizationsEn::pleaseEnterName() const {
    return QStringLiteral("Please enter your name");
}
QString AppLocalizationsEn::pleaseEnterPassword() const {
    return QStringLiteral("Please enter your password");
}
QString AppLocalizationsEn::pleaseEnterValidEmail() const {
    return QStringLiteral("Please enter a valid email");
}
QString AppLocalizationsEn::pleaseWait() const {
    return QStringLiteral("Please wait");
}
QString AppLocalizationsEn::premiumFeature() const {
    return QStringLiteral("Premium Feature");
}
QString AppLocalizationsEn::privacyAndSecurity() const {
    return QStringLiteral("Privacy & Security");
}
QString AppLocalizationsEn::privacyMode() const {
    return QStringLiteral("ZODA Privacy");
}
QString AppLocalizationsEn::private_() const {
    // The trailing underscore avoids the reserved keyword private, which cannot be used as a
    // method name in C++.
    return QStringLiteral("PRIVATE");
}
QString AppLocalizationsEn::quickAccess() const {
    return QStringLiteral("Quick Access");
}
QString AppLocalizationsEn::searchOrEnterUrl() const {
    return QStringLiteral("Search or enter URL");
}
QString AppLocalizationsEn::selectLanguage() const {
    return QStringLiteral("Select Language");
}
QString AppLocalizationsEn::sendFeedback() const {
    return QStringLiteral("Send Feedback");
}
QString AppLocalizationsEn::settings() const {
    return QStringLiteral("Settings");
}
QString AppLocalizationsEn::settingsArrowFeedback() const {
    // Uses a rightward arrow to show a path from one menu to another. The Arabic table uses a
    // leftward one.
    return QStringLiteral("Settings → Feedback");
}
QString AppLocalizationsEn::shareYourThoughts() const {
    return QStringLiteral("Share your thoughts:");
}
QString AppLocalizationsEn::signIn() const {
    return QStringLiteral("Sign In");
}
QString AppLocalizationsEn::signingIn() const {
    return QStringLiteral("Signing you in...");
}
QString AppLocalizationsEn::signInToContinue() const {
    return QStringLiteral("Sign in to continue your journey");
}
QString AppLocalizationsEn::signOut() const {
    return QStringLiteral("Sign Out");
}
QString AppLocalizationsEn::signUp() const {
    // Returns different text from createAccount ("Sign Up" against "Create Account"), so the two
    // can label different controls.
    return QStringLiteral("Sign Up");
}
QString AppLocalizationsEn::speedDial() const {
    return QStringLiteral("Speed Dial");
}
QString AppLocalizationsEn::submitFeedback() const {
    return QStringLiteral("Submit Feedback");
}
QString AppLocalizationsEn::thankYouEarlyAdopter() const {
    // The literal sits on a wrapped line for width only. It is still a single string with no line
    // break inside it.
    return QStringLiteral(
        "Thank you for being an early adopter! You're using the first version of ZODA Browser.");
}
QString AppLocalizationsEn::theme() const {
    return QStringLiteral("Theme");
}
QString AppLocalizationsEn::unlockPremiumFeatures() const {
    return QStringLiteral("Unlock premium features");
}
QString AppLocalizationsEn::welcomeBack() const {
    return QStringLiteral("Welcome Back");
}
QString AppLocalizationsEn::welcomeToZODA() const {
    return QStringLiteral("Welcome to ZODA Browser!");
}
QString AppLocalizationsEn::weValueYourInput() const {
    return QStringLiteral("We Value Your Input");
}
QString AppLocalizationsEn::workspaceCoding() const {
    return QStringLiteral("Coding");
}
QString AppLocalizationsEn::workspaceEntertainment() const {
    return QStringLiteral("Entertainment");
}
QString AppLocalizationsEn::workspaceGeneralLabel() const {
    // Same word as general(), but it comes from its own method so the workspace label and the
    // settings heading can change independently.
    return QStringLiteral("General");
}
QString AppLocalizationsEn::workspaces() const {
    return QStringLiteral("Workspaces");
}
QString AppLocalizationsEn::workspaceStudy() const {
    return QStringLiteral("Study");
}
QString AppLocalizationsEn::yourFeedback() const {
    return QStringLiteral("Your Feedback");
}

// Concatenates lead-in, feature and close. The spaces sit inside the fixed literals, so the caller
// passes the bare name. With feature "Workspaces", the result is "Create an account to access
// Workspaces and other premium features." An empty feature gives "access  and", with two spaces.
QString AppLocalizationsEn::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("Create an account to access ") + feature +
           QStringLiteral(" and other premium features.");
}

}  // namespace zoda
