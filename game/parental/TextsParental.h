// The parental area's texts: one comma-separated table (content/texts/TextsParental.csv), one
// row per text code and one column per language, read once by a container that picks the
// device's language; every label fetches its text by code and follows language changes live.
//
// Index
//   LanguageCode                 EN ES FR PT IT; LanguageFromName, LanguageName
//   CSVReader                    Read: rows of column name -> cell
//   TextsParental                the table: GetText, FormatText, GetSystemLanguage
//   GameTextsContainerParental   the registered container (table + display language)
//   SetTextParental              a label showing the text of its code
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Core.h"

namespace engine {
class Text;
}

namespace TextsParental {

enum class LanguageCode { EN = 0, ES = 1, FR = 2, PT = 3, IT = 4 };

// "EN" -> EN, exact and case-sensitive; empty for anything else.
std::optional<LanguageCode> LanguageFromName(std::string_view name);
const char* LanguageName(LanguageCode code);

// --- Reading the comma-separated format ---
class CSVReader {
public:
    // A comma outside double quotes (followed by an even number of quotes up to the line's end).
    static constexpr const char* SPLIT_RE = R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))";
    static constexpr const char* LINE_SPLIT_RE = "\r\n|\n\r|\n|\r";  // one line break
    static constexpr char TRIM_CHARS = '"';                           // trimmed from both ends of a cell

    using Value = std::variant<std::string, std::int32_t, float>;
    struct Cell {
        Value value;       // the number when the cell reads as one, else the text
        std::string text;  // the cell as written, quotes trimmed and backslashes removed
    };
    using Row = std::map<std::string, Cell>;
    struct Table {
        std::vector<std::string> columns;  // header names in order, untrimmed
        std::vector<Row> rows;
    };

    static std::vector<Row> Read(std::string_view data);
    static Table ReadTable(std::string_view data);  // the same, with the header's order kept
};

// --- The table ---
class TextsParental {
public:
    TextsParental() = default;
    explicit TextsParental(std::string_view csvFile);

    // The text of `textCode` in `language`; "<code> Key Not Found" when the code is not in the
    // table, "NoTextFound" when its text is empty. A language the table has no column for reads
    // the English column.
    std::string GetText(LanguageCode language, const std::string& textCode) const;
    static std::string FormatText(std::string text);  // every "<br>" becomes a CR LF break
    static LanguageCode GetSystemLanguage();          // from the device's system language
    // The language of an engine language name ("Mexican Spanish" -> ES, unlisted -> EN).
    static LanguageCode LanguageOfSystemName(std::string_view englishName);

    bool HasLanguage(LanguageCode language) const { return texts_.count(language) != 0; }

private:
    std::map<LanguageCode, std::map<std::string, std::string>> texts_;
};

// --- The container (one registered per run; the first to wake keeps it) ---
class GameTextsContainerParental : public engine::Component {
public:
    static inline engine::Ref<GameTextsContainerParental> Instance;
    static inline const std::string PP_language = "idioma";  // a stored language choice; read only

    TextsParental texts_;
    LanguageCode language_ = LanguageCode::EN;

    bool WantsUpdate() const override { return true; }  // the number keys switch the language

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

// --- A label ---
class SetTextParental : public engine::Component {
public:
    std::string textCode;                    // the code of the label's text (set in the scene)
    bool textChanged = false;                // the label shows the text for `language_`
    engine::Ref<engine::Text> textComponent; // found on the label's own object at start
    std::string text_;
    LanguageCode language_ = LanguageCode::EN;

    void CheckAndChangeText();
    void ApplyText(const std::string& text);
    const std::string& GetRawText() const { return text_; }

    bool WantsUpdate() const override { return true; }  // follows the container's language

protected:
    void Start() override;
    void Update() override;
};

}  // namespace TextsParental
