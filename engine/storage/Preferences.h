// The preference store: 32-bit integers, 32-bit floats and texts by key, kept in memory and
// written to disk only on Save(). Save() hands a snapshot to a background writer, so a save
// inside a frame costs only the snapshot; saves made while one is being written are coalesced
// into one, and Flush(), Close() and the end of the context wait for what is queued. Each
// write is atomic (temporary file, flush, rename, flush of the folder), and the file it replaces
// stays beside it as "<file>.bak", the last good copy.
// A file that fails its check is moved aside and reported; the backup is loaded in its place
// when it passes, otherwise the store starts empty.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Preferences {
public:
    using Value = std::variant<std::int32_t, float, std::string>;

    // --- Values ---
    static void SetInt(const std::string& key, std::int32_t value);
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static const std::map<std::string, Value>& All();

    // --- Storage ---
    // Binds the store to a file and loads it; an unreadable file is moved aside and reported.
    static void Open(const std::string& path);
    static bool Save();                  // queues a write; false when the previous write failed (logged)
    static bool Flush();                 // waits for queued writes; false (and logged) when the last failed
    static const std::string& path();
    static void Close();                 // writes what is queued, then forgets the file and the values
};

// The game's name for the same store.
using PlayerPrefs = Preferences;

}  // namespace engine
