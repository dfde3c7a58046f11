/*
 * Turns a comma-separated table into one map of texts per language and keeps labels showing the
 * entry for their code. The container loads the table on waking and settles the display language
 * from the stored choice or, without one, from the device. Labels do not get told of a change:
 * each compares its own language with the container's every frame and fetches its text again when
 * they differ. A label that starts before the container exists keeps trying until it appears.
 */
#include "game/parental/TextsParental.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <regex>

#include "engine/core/Resources.h"
#include "engine/core/Strings.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Text.h"

namespace TextsParental {

namespace {

// A new language needs an entry here as well as a case in LanguageName; without the entry,
// LanguageFromName rejects its column and a stored choice of it.
constexpr LanguageCode kAll[] = {LanguageCode::EN, LanguageCode::ES, LanguageCode::FR, LanguageCode::PT, LanguageCode::IT};

// Splits at every match, keeping empty pieces (a trailing one too), as the table's format
// expects: an empty text is one empty piece, not none.
std::vector<std::string> SplitAt(const std::string& text, const std::regex& re) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::size_t>(it->position(0));
        out.push_back(text.substr(from, at - from));
        from = at + static_cast<std::size_t>(it->length(0));
    }
    // What follows the last match is added even when empty, so the result has at least one piece
    // and callers may read the first without checking.
    out.push_back(text.substr(from));
    return out;
}

// The whole text must be a number: "12px" stops early and is refused. from_chars takes no leading
// plus, hence its removal. A value beyond 32 bits, such as 3000000000, is refused too and is then
// read as a float by ReadTable.
std::optional<std::int32_t> ReadInt(std::string_view s) {
    s = engine::TrimView(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<float> ReadFloat(std::string_view s) {
    s = engine::TrimView(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Words such as "inf" or "nan" are texts, not numbers.
    bool digit = false;
    // The cast matters for accented letters, whose bytes can be negative as char, which isdigit
    // does not accept.
    for (char c : s) digit = digit || std::isdigit(static_cast<unsigned char>(c));
    if (!digit) return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The finite test still has work after the digit check: "nan(1)" contains a digit and parses
    // as a number.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<LanguageCode> LanguageFromName(std::string_view name) {
    for (LanguageCode c : kAll)
        if (name == LanguageName(c)) return c;
    return std::nullopt;
}

const char* LanguageName(LanguageCode code) {
    switch (code) {
        case LanguageCode::EN: return "EN";
        case LanguageCode::ES: return "ES";
        case LanguageCode::FR: return "FR";
        case LanguageCode::PT: return "PT";
        case LanguageCode::IT: return "IT";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "EN";
}

// --- CSVReader ---

CSVReader::Table CSVReader::ReadTable(std::string_view data) {
    // Compiled once and kept, since building a regex is costly.
    static const std::regex split(SPLIT_RE);
    static const std::regex lineSplit(LINE_SPLIT_RE);
    Table table;
    const std::vector<std::string> lines = SplitAt(std::string(data), lineSplit);
    // A header without any line below it gives an empty table, its columns left out too.
    if (lines.size() <= 1) return table;
    table.columns = SplitAt(lines[0], split);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> values = SplitAt(lines[i], split);
        // Skips blank lines and lines that begin with a comma.
        if (values.empty() || values[0].empty()) continue;
        Row row;
        // A short line simply lacks its last cells in the row, and cells beyond the header are
        // dropped.
        for (std::size_t j = 0; j < table.columns.size() && j < values.size(); ++j) {
            std::string_view v = values[j];
            while (!v.empty() && v.front() == TRIM_CHARS) v.remove_prefix(1);
            while (!v.empty() && v.back() == TRIM_CHARS) v.remove_suffix(1);
            Cell cell;
            for (char c : v)
                if (c != '\\') cell.text += c;
            // The whole number is tried first, so "12" is stored as an integer and "3.5", which
            // ReadInt refuses at the point, as a float.
            if (auto n = ReadInt(cell.text)) cell.value = *n;
            else if (auto f = ReadFloat(cell.text)) cell.value = *f;
            else cell.value = cell.text;
            row[table.columns[j]] = std::move(cell);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::vector<CSVReader::Row> CSVReader::Read(std::string_view data) { return ReadTable(data).rows; }

// --- TextsParental ---

TextsParental::TextsParental(std::string_view csvFile) {
    const CSVReader::Table table = CSVReader::ReadTable(csvFile);
    if (table.rows.empty()) {
        Debug::LogWarning("TextsParental: the table has no texts — check content/texts/TextsParental.csv");
        return;
    }
    // The column names present in the first row, in header order.
    std::vector<std::string> columns;
    // The first row decides for the whole table. With the header Code,EN,ES and a first row
    // HI,Hello, the ES column is left out and GetText answers Spanish requests in English.
    for (const std::string& c : table.columns)
        if (table.rows[0].count(c) && std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
    // The first column is passed over as the one holding the codes, although the codes themselves
    // are looked up by the exact name "Code".
    for (std::size_t k = 1; k < columns.size(); ++k) {
        const std::optional<LanguageCode> language = LanguageFromName(columns[k]);
        if (!language) {
            Debug::LogWarning("TextsParental: column \"" + columns[k] + "\" names no language (EN, ES, FR, PT, IT) — ignored");
            continue;
        }
        // Creates the language's map even if no row fills it, so HasLanguage then answers true.
        std::map<std::string, std::string>& texts = texts_[*language];
        for (const CSVReader::Row& row : table.rows) {
            auto code = row.find("Code");
            if (code == row.end()) continue;  // a line without a code has nothing to look up by
            // A cell missing from a short row becomes an empty text, which GetText reports as
            // "NoTextFound". When a code occurs twice, the later row wins.
            auto cell = row.find(columns[k]);
            // Cells are kept as written: a text that reads as a number ("2024") stays that text.
            texts[code->second.text] = cell == row.end() ? std::string() : cell->second.text;
        }
    }
}

std::string TextsParental::GetText(LanguageCode language, const std::string& textCode) const {
    auto column = texts_.find(language);
    // English stands in for a whole missing column only. A code that is missing or empty in an
    // existing column gets the marker text, not the English one.
    if (column == texts_.end()) column = texts_.find(LanguageCode::EN);
    std::string text = textCode + " Key Not Found";
    if (column != texts_.end()) {
        auto it = column->second.find(textCode);
        if (it != column->second.end()) text = it->second;
    }
    return text.empty() ? "NoTextFound" : text;
}

std::string TextsParental::FormatText(std::string text) {
    // The search resumes two characters on, just past the inserted break, so in "<br><br>" the
    // second mark is found right there.
    for (std::size_t at = text.find("<br>"); at != std::string::npos; at = text.find("<br>", at + 2))
        text.replace(at, 4, "\r\n");
    return text;
}

LanguageCode TextsParental::LanguageOfSystemName(std::string_view name) {
    if (name.find("Spanish") != std::string_view::npos) return LanguageCode::ES;
    if (name.find("French") != std::string_view::npos) return LanguageCode::FR;
    if (name.find("Portuguese") != std::string_view::npos) return LanguageCode::PT;
    if (name.find("Italian") != std::string_view::npos) return LanguageCode::IT;
    return LanguageCode::EN;
}

LanguageCode TextsParental::GetSystemLanguage() { return LanguageOfSystemName(engine::Application::systemLanguage()); }

// --- GameTextsContainerParental ---

void GameTextsContainerParental::Awake() {
    // A later container returns here with no texts loaded, and the first one stays registered.
    if (Instance) return;
    Instance = engine::Ref<GameTextsContainerParental>(this);
    if (auto resource = engine::Resources::LoadText("TextsParental")) texts_ = TextsParental(resource->text);
    else Debug::LogWarning("GameTextsContainerParental: the text resource \"TextsParental\" is missing from content/texts");
    if (engine::PlayerPrefs::HasKey(PP_language)) {
        const std::string stored = engine::PlayerPrefs::GetString(PP_language);
        if (auto language = LanguageFromName(stored)) language_ = *language;
        else {
            Debug::LogWarning("GameTextsContainerParental: stored \"" + PP_language + "\" = \"" + stored +
                              "\" names no language (EN, ES, FR, PT, IT); showing English");
            language_ = LanguageCode::EN;
        }
    } else {
        language_ = TextsParental::GetSystemLanguage();
    }
}

// The keys do not follow the enum's order: 4 picks Italian and 5 Portuguese. The choice is not
// written to the preferences, so it lasts only as long as the container.
void GameTextsContainerParental::Update() {
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::Alpha1)) language_ = LanguageCode::EN;
    if (Input::GetKeyDown(KeyCode::Alpha2)) language_ = LanguageCode::ES;
    if (Input::GetKeyDown(KeyCode::Alpha3)) language_ = LanguageCode::FR;
    if (Input::GetKeyDown(KeyCode::Alpha4)) language_ = LanguageCode::IT;
    if (Input::GetKeyDown(KeyCode::Alpha5)) language_ = LanguageCode::PT;
}

void GameTextsContainerParental::OnDestroy() {
    if (Instance.get() == this) Instance = {};
}

// --- SetTextParental ---

void SetTextParental::Start() {
    textComponent = engine::Ref<engine::Text>(GetComponent<engine::Text>());
    // Clears whatever text the scene left in the label, which would otherwise show until a
    // container is found.
    ApplyText("");
    if (!textCode.empty()) {
        CheckAndChangeText();
    } else {
        ApplyText("Missing");
        textChanged = true;
    }
}

void SetTextParental::Update() {
    GameTextsContainerParental* container = GameTextsContainerParental::Instance.get();
    if (!textChanged || (container && container->language_ != language_)) CheckAndChangeText();
}

void SetTextParental::CheckAndChangeText() {
    GameTextsContainerParental* container = GameTextsContainerParental::Instance.get();
    // textChanged stays false here, which is what makes Update try again in the next frame.
    if (!container) return;
    Debug::Log(textCode);
    // Taking over the container's language stops Update from fetching the text again every frame.
    language_ = container->language_;
    // A label without a code keeps saying so in every language, not " Key Not Found".
    text_ = textCode.empty() ? "Missing" : container->texts_.GetText(language_, textCode);
    ApplyText(text_);
    textChanged = true;
}

void SetTextParental::ApplyText(const std::string& text) {
    if (engine::Text* t = textComponent.get()) t->SetText(text);
}

}  // namespace TextsParental
