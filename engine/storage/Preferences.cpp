#include "engine/storage/Preferences.h"
#include "engine/core/Context.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

// File layout: "DMPREF1\n", u32 count, then per entry: u8 type (0 int, 1 float, 2 text),
// u32 key length, key bytes, value (4 bytes, or u32 length + bytes), then a CRC-32 of all
// preceding bytes. Keys and texts are raw bytes, so any character is allowed.
constexpr char kMagic[8] = {'D', 'M', 'P', 'R', 'E', 'F', '1', '\n'};

bool WriteAtomically(const std::string& path, const std::string& data);

// Writes snapshots off the calling thread. Only the newest snapshot waiting is kept: a save
// asked for while another is on its way replaces the one still queued.
class Writer {
public:
    Writer() : owner_(::getpid()), thread_([this] { Loop(); }) {}
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();  // the loop writes what is queued before it stops
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A forked child has none of its parent's threads: it needs a writer of its own.
    bool ownedByThisProcess() const { return owner_ == ::getpid(); }

    bool Queue(std::string path, std::string data) {
        bool ok;
        {
            std::lock_guard<std::mutex> lock(m_);
            pendingPath_ = std::move(path);
            pending_ = std::move(data);
            hasPending_ = true;
            ++queued_;
            ok = lastOk_;
        }
        wake_.notify_one();
        return ok;
    }

    bool Flush() {
        std::unique_lock<std::mutex> lock(m_);
        const std::uint64_t target = queued_;
        idle_.wait(lock, [&] { return done_ >= target; });
        return lastOk_;
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return hasPending_ || stop_; });
            if (!hasPending_) return;  // stopping with nothing queued
            std::string path = std::move(pendingPath_), data = std::move(pending_);
            hasPending_ = false;
            const std::uint64_t upTo = queued_;
            lock.unlock();
            const bool ok = WriteAtomically(path, data);
            lock.lock();
            lastOk_ = ok;
            done_ = upTo;
            idle_.notify_all();
        }
    }

    const pid_t owner_;
    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::string pendingPath_, pending_;
    bool hasPending_ = false, stop_ = false, lastOk_ = true;
    std::uint64_t queued_ = 0, done_ = 0;
    std::thread thread_;  // last: starts once everything above exists
};

struct PreferenceState {
    std::map<std::string, Preferences::Value> values;
    std::string path;
    std::unique_ptr<Writer> writer;
    PreferenceState() = default;
    PreferenceState(const PreferenceState&) = delete;
    PreferenceState& operator=(const PreferenceState&) = delete;
    ~PreferenceState() {
        // A forked child's copy of its parent's writer has no thread behind it: left alone.
        if (writer && !writer->ownedByThisProcess()) (void)writer.release();
    }
};
PreferenceState& State() { return Context::Current().Get<PreferenceState>(); }
std::map<std::string, Preferences::Value>& Values() { return State().values; }
std::string& FilePath() { return State().path; }

Writer& TheWriter() {
    PreferenceState& st = State();
    if (st.writer && !st.writer->ownedByThisProcess()) (void)st.writer.release();
    if (!st.writer) st.writer = std::make_unique<Writer>();
    return *st.writer;
}

// Waits for queued writes, then stops the writer (a later save starts another).
bool StopWriter() {
    PreferenceState& st = State();
    if (!st.writer) return true;
    if (!st.writer->ownedByThisProcess()) {
        (void)st.writer.release();
        return true;
    }
    const bool ok = st.writer->Flush();
    st.writer.reset();
    return ok;
}

// Eight bytes a step (slicing by eight): the whole store is checked on every save and load.
struct CrcTables {
    std::uint32_t t[8][256];
    CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

std::uint32_t Crc32(const std::string& data) {
    static const CrcTables tables;
    const auto& t = tables.t;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t n = data.size();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (; n >= 8; p += 8, n -= 8) {
        const std::uint32_t lo = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                        std::uint32_t(p[3]) << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; ++p, --n) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Reader {
    const std::string& s;
    std::size_t pos = 0;
    bool ok = true;
    std::uint32_t U32() {
        if (pos + 4 > s.size()) {
            ok = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)])) << (8 * i);
        pos += 4;
        return v;
    }
    std::string Bytes(std::uint32_t n) {
        if (pos + n > s.size()) {
            ok = false;
            return {};
        }
        std::string r = s.substr(pos, n);
        pos += n;
        return r;
    }
};

std::string Serialize() {
    std::size_t size = sizeof kMagic + 8;
    for (auto& [k, v] : Values()) {
        size += 9 + k.size();
        if (auto* t = std::get_if<std::string>(&v)) size += 4 + t->size();
    }
    std::string out;
    out.reserve(size);
    out.append(kMagic, sizeof kMagic);
    PutU32(out, static_cast<std::uint32_t>(Values().size()));
    for (auto& [k, v] : Values()) {
        out.push_back(static_cast<char>(v.index()));
        PutU32(out, static_cast<std::uint32_t>(k.size()));
        out += k;
        if (auto* i = std::get_if<std::int32_t>(&v)) {
            PutU32(out, static_cast<std::uint32_t>(*i));
        } else if (auto* f = std::get_if<float>(&v)) {
            std::uint32_t bits;
            std::memcpy(&bits, f, 4);
            PutU32(out, bits);
        } else {
            auto& t = std::get<std::string>(v);
            PutU32(out, static_cast<std::uint32_t>(t.size()));
            out += t;
        }
    }
    PutU32(out, Crc32(out));
    return out;
}

bool Parse(const std::string& data, std::map<std::string, Preferences::Value>& out, std::string& why) {
    if (data.size() < sizeof kMagic + 8 || data.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        why = "not a preference file";
        return false;
    }
    std::string body = data.substr(0, data.size() - 4);
    Reader crcR{data, data.size() - 4};
    if (crcR.U32() != Crc32(body)) {
        why = "checksum mismatch (the file is damaged)";
        return false;
    }
    Reader r{body, sizeof kMagic};
    std::uint32_t count = r.U32();
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        if (r.pos >= body.size()) {
            r.ok = false;
            break;
        }
        auto type = static_cast<unsigned char>(body[r.pos++]);
        std::string key = r.Bytes(r.U32());
        if (type == 0) {
            out[key] = static_cast<std::int32_t>(r.U32());
        } else if (type == 1) {
            std::uint32_t bits = r.U32();
            float f;
            std::memcpy(&f, &bits, 4);
            out[key] = f;
        } else if (type == 2) {
            out[key] = r.Bytes(r.U32());
        } else {
            r.ok = false;
        }
    }
    if (!r.ok || r.pos != body.size()) {
        why = "entries are malformed";
        return false;
    }
    return true;
}

}  // namespace

void Preferences::SetInt(const std::string& key, std::int32_t value) { Values()[key] = value; }
std::int32_t Preferences::GetInt(const std::string& key, std::int32_t d) {
    auto it = Values().find(key);
    if (it == Values().end()) return d;
    if (auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    return d;
}
void Preferences::SetFloat(const std::string& key, float value) { Values()[key] = value; }
float Preferences::GetFloat(const std::string& key, float d) {
    auto it = Values().find(key);
    if (it == Values().end()) return d;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return d;
}
void Preferences::SetString(const std::string& key, const std::string& value) { Values()[key] = value; }
std::string Preferences::GetString(const std::string& key, const std::string& d) {
    auto it = Values().find(key);
    if (it == Values().end()) return d;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return d;
}
bool Preferences::HasKey(const std::string& key) { return Values().count(key) > 0; }
void Preferences::DeleteKey(const std::string& key) { Values().erase(key); }
void Preferences::DeleteAll() { Values().clear(); }
const std::map<std::string, Preferences::Value>& Preferences::All() { return Values(); }
const std::string& Preferences::path() { return FilePath(); }

void Preferences::Close() {
    StopWriter();
    Values().clear();
    FilePath().clear();
}

namespace {
bool Load(const std::string& path, std::map<std::string, Preferences::Value>& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        why = "it cannot be read";
        return false;
    }
    return Parse(ss.str(), out, why);
}
}  // namespace

void Preferences::Open(const std::string& path) {
    namespace fs = std::filesystem;
    StopWriter();  // whatever was queued for the previous file lands first
    FilePath() = path;
    Values().clear();
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    std::map<std::string, Value> loaded;
    std::string why;
    if (Load(path, loaded, why)) {
        Values() = std::move(loaded);
        return;
    }
    std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
    for (int n = 1; fs::exists(aside, ec); ++n) aside = path + ".corrupt-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    const std::string backup = path + ".bak";
    std::map<std::string, Value> saved;
    std::string whyBackup;
    if (fs::exists(backup, ec) && Load(backup, saved, whyBackup)) {
        Values() = std::move(saved);  // the next save writes the file again; the backup stays as it is
        Log::Error("Preferences file '" + path + "' is unusable: " + why + ". It was kept as '" + aside +
                   "' and the last good copy '" + backup + "' was loaded instead.");
        return;
    }
    Log::Error("Preferences file '" + path + "' is unusable: " + why + ". It was kept as '" + aside +
               "' and the game starts with fresh preferences.");
}

bool Preferences::Save() {
    const std::string& path = FilePath();
    if (path.empty()) return true;  // in-memory store (tests)
    return TheWriter().Queue(path, Serialize());
}

bool Preferences::Flush() {
    PreferenceState& st = State();
    if (!st.writer || !st.writer->ownedByThisProcess()) return true;
    return st.writer->Flush();
}

namespace {
// The current file is kept as the backup by a hard link (no copy), made under a temporary name
// and renamed over the old backup, so a backup is always whole. Without hard links (some card
// file systems) the file is copied instead.
// Every step is tried straight away and its failure read, rather than checked for first: a save
// is mostly system calls, and each check is one more.
void KeepBackup(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string backup = path + ".bak", staging = backup + ".tmp";
    int linked = ::link(path.c_str(), staging.c_str());
    if (linked != 0 && errno == EEXIST) {  // left by a save that was cut short
        ::unlink(staging.c_str());
        linked = ::link(path.c_str(), staging.c_str());
    }
    if (linked != 0) {
        if (errno == ENOENT) return;  // no file yet: nothing to keep
        std::error_code ec;
        fs::copy_file(path, staging, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Log::Warning("Preferences: no backup of '" + path + "' could be kept: " + ec.message());
            return;
        }
        if (int fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    if (::rename(staging.c_str(), backup.c_str()) != 0)
        Log::Warning("Preferences: no backup of '" + path + "' could be kept: " + std::strerror(errno));
}

bool WriteAtomically(const std::string& path, const std::string& data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    // The backup is made first, so its link and rename reach the disk with the new file's
    // flush instead of needing one of their own; it is the file about to be replaced either way.
    KeepBackup(path);
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT && p.has_parent_path()) {  // the folder is made by the first save
        fs::create_directories(p.parent_path(), ec);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        Log::Error("Preferences: cannot write '" + tmp + "': " + std::strerror(errno));
        return false;
    }
    const char* buf = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t w = ::write(fd, buf, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            Log::Error("Preferences: writing '" + tmp + "' failed: " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        buf += w;
        left -= static_cast<std::size_t>(w);
    }
    if (::fsync(fd) != 0) {
        Log::Error("Preferences: flushing '" + tmp + "' failed: " + std::strerror(errno));
        ::close(fd);
        return false;
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        Log::Error("Preferences: cannot replace '" + path + "': " + std::strerror(errno));
        return false;
    }
    std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
}  // namespace

}  // namespace engine
