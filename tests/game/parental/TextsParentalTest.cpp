/*
 * Checks the parental texts along their whole path, from raw CSV to the words on a label. The
 * reader and table tests work on strings written in the test, so each parsing or fallback rule can
 * fail alone, and one test loads the shipped table through Resources. The label tests put a
 * container and its labels into a TestWorld and run a frame before reading any text, because the
 * language choice and the lookup have to reach the label first.
 */
#include "game/parental/TextsParental.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"

namespace {

using TextsParental::CSVReader;
using TextsParental::GameTextsContainerParental;
using TextsParental::LanguageCode;
using TextsParental::SetTextParental;
using Table = TextsParental::TextsParental;
using Texts = std::vector<std::map<std::string, std::string>>;

// Keeps just each cell's text, so a whole parsed table compares with one EXPECT_EQ whatever type
// the cells were read as. A row is added before its cells are looked at, so a row without cells
// would still count as an empty map.
Texts CellTexts(const std::vector<CSVReader::Row>& rows) {
    Texts out;
    for (const auto& row : rows) {
        auto& r = out.emplace_back();
        for (const auto& [column, cell] : row) r[column] = cell.text;
    }
    return out;
}

TEST(CSVReader, SplitsTrimsAndSkipsAsTheTableFormatSays) {
    struct Case {
        const char* what;
        std::string data;
        Texts rows;
    };
    const Case cases[] = {
        {"a quoted comma stays, its quotes go", "Code,EN\r\nk,\"one, two\"", {{{"Code", "k"}, {"EN", "one, two"}}}},
        {"a line whose first cell is empty is skipped", "Code,EN\n,lost\nk,kept", {{{"Code", "k"}, {"EN", "kept"}}}},
        {"doubled quotes inside stay doubled", "Code,EN\nk,\"a \"\"b\"\" c\"", {{{"Code", "k"}, {"EN", "a \"\"b\"\" c"}}}},
        {"CR LF breaks", "Code,EN\r\na,x\r\nb,y", {{{"Code", "a"}, {"EN", "x"}}, {{"Code", "b"}, {"EN", "y"}}}},
        {"LF CR breaks", "Code,EN\n\ra,x\n\rb,y", {{{"Code", "a"}, {"EN", "x"}}, {{"Code", "b"}, {"EN", "y"}}}},
        {"LF breaks and a trailing one", "Code,EN\na,x\nb,y\n", {{{"Code", "a"}, {"EN", "x"}}, {{"Code", "b"}, {"EN", "y"}}}},
        {"CR breaks", "Code,EN\ra,x\rb,y", {{{"Code", "a"}, {"EN", "x"}}, {{"Code", "b"}, {"EN", "y"}}}},
        {"backslashes are removed anywhere", "Code,EN\nk,a\\b\\\\c\\", {{{"Code", "k"}, {"EN", "abc"}}}},
        {"values past the header are dropped", "Code,EN\nk,x,extra", {{{"Code", "k"}, {"EN", "x"}}}},
        {"a short line fills what it has", "Code,EN,ES\nk,x", {{{"Code", "k"}, {"EN", "x"}}}},
        {"a header alone is no table", "Code,EN,ES", {}},
        {"nothing at all", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CellTexts(CSVReader::Read(c.data)), c.rows);
    }
}

// std::get throws when the variant holds another type, so each line checks the chosen type as well
// as the value. 42 and 007 become integers, 2.5 a float, and 1e3 x stays a string because text
// follows the number.
TEST(CSVReader, CellsThatReadAsNumbersBecomeNumbersAndKeepTheirText) {
    const auto rows = CSVReader::Read("Code,A,B,C,D,E\nk,42,-7,2.5,007,1e3 x");
    // An assertion that stops the test, since rows[0] below needs a row to exist.
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    EXPECT_EQ(std::get<std::int32_t>(r.at("A").value), 42);
    EXPECT_EQ(std::get<std::int32_t>(r.at("B").value), -7);
    EXPECT_FLOAT_EQ(std::get<float>(r.at("C").value), 2.5f);
    EXPECT_EQ(std::get<std::int32_t>(r.at("D").value), 7);
    // The value alone would lose the leading zeros, so the text is kept beside it.
    EXPECT_EQ(r.at("D").text, "007");
    EXPECT_EQ(std::get<std::string>(r.at("E").value), "1e3 x");
    EXPECT_EQ(std::get<std::string>(r.at("Code").value), "k");
}

TEST(TextsParentalTable, LooksUpByLanguageAndCodeWithTheFallbackTexts) {
    testing_support::TestWorld world;  // the warning about the unknown column goes to its log
    // The row named empty has a code but no texts, so the reader keeps it and the table can tell
    // an empty text from an unknown code. XX names no language and is there to cause the warning.
    const Table table(
        "Code,EN,ES,XX\r\n"
        "hello,Hello,Hola,?\r\n"
        "empty,,,\r\n"
        "year,2024,2024,2024\r\n"
        "lines,one<br>two,uno<br>dos,x\r\n");
    EXPECT_EQ(table.GetText(LanguageCode::ES, "hello"), "Hola");
    // The two fallbacks differ on purpose: an unknown code is repeated in the answer, while a
    // known code with an empty cell gives a fixed text.
    EXPECT_EQ(table.GetText(LanguageCode::EN, "nope"), "nope Key Not Found");
    EXPECT_EQ(table.GetText(LanguageCode::EN, "empty"), "NoTextFound");
    EXPECT_EQ(table.GetText(LanguageCode::ES, "year"), "2024");          // a number cell stays its text
    EXPECT_EQ(table.GetText(LanguageCode::FR, "hello"), "Hello");        // no French column: English
    EXPECT_EQ(table.GetText(LanguageCode::EN, "lines"), "one<br>two");  // shown as written...
    EXPECT_EQ(Table::FormatText(table.GetText(LanguageCode::EN, "lines")), "one\r\ntwo");  // ...unless formatted
}

TEST(TextsParentalLanguage, TheEngineLanguageNamePicksTheTableLanguage) {
    // Both Spanish names lead to ES. German, an unknown name and an empty one have no table
    // language and fall back to English.
    const std::pair<const char*, LanguageCode> cases[] = {
        {"Mexican Spanish", LanguageCode::ES}, {"Spanish", LanguageCode::ES},   {"French", LanguageCode::FR},
        {"Portuguese", LanguageCode::PT},      {"Italian", LanguageCode::IT},   {"English", LanguageCode::EN},
        {"German", LanguageCode::EN},          {"Unknown", LanguageCode::EN},   {"", LanguageCode::EN},
    };
    for (auto [name, code] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Table::LanguageOfSystemName(name), code);
    }
    // The same mapping again, now starting from the device's locale: fr_FR has a table language,
    // sv_SE has none and gives English.
    testing_support::TestWorld world;
    engine::Application::SetLocale("fr_FR");
    EXPECT_EQ(Table::GetSystemLanguage(), LanguageCode::FR);
    engine::Application::SetLocale("sv_SE");
    EXPECT_EQ(Table::GetSystemLanguage(), LanguageCode::EN);
}

// The shipped table: every label of the area in the five languages, none empty or left English
// where a translation is expected.
TEST(TextsParentalTable, TheShippedTableHasEveryLabelInFiveLanguages) {
    testing_support::TestWorld world;
    auto resource = engine::Resources::LoadText("TextsParental");
    ASSERT_TRUE(resource) << "content/texts/TextsParental.csv is missing";
    const auto rows = CSVReader::Read(resource->text);
    const Table table(resource->text);
    for (const char* code : {"gate_title", "gate_instruction", "parents_title", "rate_app", "more_games", "website",
                             "privacy", "follow_us", "social_twitter", "social_facebook", "social_instagram", "social_tiktok"}) {
        SCOPED_TRACE(code);
        for (LanguageCode l : {LanguageCode::EN, LanguageCode::ES, LanguageCode::FR, LanguageCode::PT, LanguageCode::IT}) {
            // Without this check a missing column would go unnoticed, because GetText answers with
            // the English text for a language the table lacks.
            EXPECT_TRUE(table.HasLanguage(l));
            // GetText reports a problem through the text it returns, so both fallback wordings
            // have to be ruled out.
            const std::string text = table.GetText(l, code);
            EXPECT_NE(text, "NoTextFound");
            EXPECT_EQ(text.find("Key Not Found"), std::string::npos);
        }
    }
    // A real translation is compared here, as a French column filled with English words would pass
    // the loop above.
    EXPECT_EQ(table.GetText(LanguageCode::FR, "rate_app"), "Noter le jeu");
}

// --- The container and its labels ---

class ParentalLabels : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test has its own world, alive for the
    // whole test body.
    testing_support::TestWorld world;

    GameTextsContainerParental* Container() {
        return engine::GameObject::Create("Texts")->AddComponent<GameTextsContainerParental>();
    }
    // The Text and the component that fills it sit on the same object. The code is set right after
    // AddComponent, before any frame runs, and the returned Text shows its result only once the
    // test has run world.Frame().
    engine::Text* LabelFor(const std::string& code) {
        engine::GameObject* g = engine::GameObject::Create("Label " + code);
        engine::Text* t = g->AddComponent<engine::Text>();
        g->AddComponent<SetTextParental>()->textCode = code;
        return t;
    }
};

// Three outcomes under a Spanish locale: a known code gives the Spanish text, an unknown one the
// table's key message, and an empty code the word Missing, which differs from both table
// fallbacks.
TEST_F(ParentalLabels, ALabelShowsItsTextOrSaysWhatIsWrong) {
    engine::Application::SetLocale("es_MX");
    Container();
    engine::Text* title = LabelFor("gate_title");
    engine::Text* unknown = LabelFor("no_such_code");
    engine::Text* blank = LabelFor("");
    world.Frame();
    EXPECT_EQ(title->text(), "Solo para adultos");
    EXPECT_EQ(unknown->text(), "no_such_code Key Not Found");
    EXPECT_EQ(blank->text(), "Missing");
}

TEST_F(ParentalLabels, TheNumberKeysSwitchEveryLabelWithinAFrame) {
    Container();
    engine::Text* title = LabelFor("parents_title");
    world.Frame();
    // Each entry expects a different text from the one before it, so from the second press on a
    // key that did nothing would fail. Key 4 is Italian and key 5 Portuguese, the reverse of their
    // order in the shipped table test.
    const std::pair<engine::KeyCode, const char*> keys[] = {
        {engine::KeyCode::Alpha3, "Espace parents"}, {engine::KeyCode::Alpha4, "Area genitori"},
        {engine::KeyCode::Alpha5, "Área dos pais"},  {engine::KeyCode::Alpha2, "Para padres y madres"},
        {engine::KeyCode::Alpha1, "For parents"},
    };
    for (auto [key, text] : keys) {
        SCOPED_TRACE(text);
        // The key gets one frame while it is down and another after its release before the label
        // is read.
        engine::Input::BeginFrame();
        engine::Input::KeyDown(key);
        world.Frame();
        engine::Input::KeyUp(key);
        world.Frame();
        EXPECT_EQ(title->text(), text);
    }
}

TEST_F(ParentalLabels, AStoredLanguageWinsAndOneThatNamesNoLanguageReadsEnglish) {
    // The device is Italian, so neither expected text in the cases can come from the locale. The
    // name match is exact: FR gives French, while fr gives English and not the device's language.
    engine::Application::SetLocale("it_IT");
    const std::pair<const char*, const char*> cases[] = {{"FR", "Espace parents"}, {"fr", "For parents"}, {"Klingon", "For parents"}};
    for (auto [stored, text] : cases) {
        SCOPED_TRACE(stored);
        // Written before the container is created, so that the new container finds the stored
        // choice.
        engine::PlayerPrefs::SetString(GameTextsContainerParental::PP_language, stored);
        GameTextsContainerParental* c = Container();
        engine::Text* title = LabelFor("parents_title");
        world.Frame();
        EXPECT_EQ(title->text(), text);
        // Removed at once, so the next round's container is not the second one in the world.
        engine::DestroyImmediate(c->gameObject());
    }
    // The last case left Klingon stored, which would give English instead of the device's
    // language.
    engine::PlayerPrefs::DeleteKey(GameTextsContainerParental::PP_language);
    Container();
    engine::Text* title = LabelFor("parents_title");
    world.Frame();
    EXPECT_EQ(title->text(), "Area genitori");  // no stored choice: the device's language
}

}  // namespace
