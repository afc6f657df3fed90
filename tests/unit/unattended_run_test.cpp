// The choices of an unattended run from its switches and the Settings. (Its
// answers in place of a person are seen in the logs of the end-to-end runs.)

#include "setup/unattended_run.h"

#include <gtest/gtest.h>


namespace suite {
namespace {

// The first component is fixed and on, the second is free and on, the third is free and off. The
// expected defaults true, true, false follow from this, and so does the error when the first is
// left out.
SetupSettings TwoLanguagesThreeComponents() {
    SetupSettings settings;
    settings.languages.resize(2);
    settings.languages[0].languageName = "English";
    settings.languages[1].languageName = "Polski";
    settings.components.resize(3);
    settings.components[0].selected = 1;   // always installed
    settings.components[0].changeable = 0;
    settings.components[1].selected = 1;
    settings.components[1].changeable = 1;
    settings.components[2].selected = 0;
    settings.components[2].changeable = 1;
    settings.programGroupDefault = 1;
    return settings;
}

TEST(UnattendedChoices, EachChoiceComesFromItsSwitchOrWhatTheWizardWouldShowFirst) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<bool> components;
        std::int32_t language;
        bool programGroup, desktop;
        OverwriteAnswer overwrite;
        const char* error;   // "" when the switches fit
    };
    // The third column is 1 wherever no valid /lang is given, because the test passes 1, Polski,
    // as the language the wizard would start with. A /shortcuts switch replaces the defaults as a
    // whole: with desktop alone, the program group that was on by default goes off.
    const Case cases[] = {
        {{}, {true, true, false}, 1, true, false, OverwriteAnswer::NoToAll, ""},
        {{"/components:all", "/lang:english"}, {true, true, true}, 0, true, false, OverwriteAnswer::NoToAll, ""},
        {{"/components:1,3"}, {true, false, true}, 1, true, false, OverwriteAnswer::NoToAll, ""},
        {{"/shortcuts:desktop", "/overwrite:replace"}, {true, true, false}, 1, false, true, OverwriteAnswer::YesToAll, ""},
        {{"/shortcuts:none"}, {true, true, false}, 1, false, false, OverwriteAnswer::NoToAll, ""},
        {{"/components:2"}, {false, true, false}, 1, true, false, OverwriteAnswer::NoToAll,
         "/components:2: component 1 cannot be left out"},
        {{"/components:4"}, {false, false, false}, 1, true, false, OverwriteAnswer::NoToAll,
         "/components:4: the setup has no component 4"},
        {{"/lang:Deutsch"}, {true, true, false}, 1, true, false, OverwriteAnswer::NoToAll,
         "/lang:Deutsch: the setup has no such language"},
    };
    const SetupSettings settings = TwoLanguagesThreeComponents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("no switch") : c.arguments[0]);
        const UnattendedChoices result =
            ChoicesFromSwitches(ParseCommandLineSwitches(c.arguments), settings, 1, "C:\\Apps\\Demo\\");
        EXPECT_EQ(result.error, c.error);
        // When the switches do not fit, only the error text counts. The other columns of such a
        // row are not compared.
        if (*c.error != '\0') continue;
        EXPECT_EQ(result.choices.components, c.components);
        EXPECT_EQ(result.choices.language, c.language);
        EXPECT_EQ(result.choices.folder, "C:\\Apps\\Demo\\");
        EXPECT_EQ(result.choices.programGroup, c.programGroup);
        EXPECT_EQ(result.choices.desktop, c.desktop);
        EXPECT_FALSE(result.choices.quickLaunch);
        EXPECT_EQ(result.overwrite, c.overwrite);
    }
    // Here the folder comes from /dir and not from the default that is passed in.
    const UnattendedChoices folder =
        ChoicesFromSwitches(ParseCommandLineSwitches({"/dir:D:\\Other\\"}), settings, 0, "C:\\Apps\\Demo\\");
    EXPECT_EQ(folder.choices.folder, "D:\\Other\\");
    // The reasons have a fixed order with the folder second, and each names the switch its choice
    // came from.
    EXPECT_EQ(folder.reasons[1], "folder: D:\\Other\\ (from /dir)");
}

}  // namespace
}  // namespace suite
