// The HTTP client over libcurl: a queue of jobs, a few worker threads, results posted to the
// main thread. The library is opened on the first transfer rather than linked: it maps its TLS
// and protocol libraries (several MB resident) and most sessions never go online.
#include "engine/net/Http.h"
#include "engine/core/Context.h"

// Types and constants only; every function is reached through the table below.
#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace engine {
namespace {

struct Job {
    HttpRequestId id = 0;
    HttpRequest request;
    Http::Callback done;
    std::atomic<bool> cancel{false};
};

// The library's functions the client calls, resolved once per library name.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

struct LoadedCurl {
    std::once_flag once;
    CurlApi api;
    std::string error;  // why it is unusable; empty once loaded
};

template <typename Fn>
void Resolve(void* handle, const char* name, Fn& slot, std::string& missing) {
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!slot) missing += (missing.empty() ? "" : ", ") + std::string(name);
}

void Load(LoadedCurl& lib, const std::string& soname) {
    // Kept open for the life of the process: transfers on other clients may still be using it.
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        lib.error = "the HTTP library " + soname + " could not be loaded (" + (why ? why : "unknown reason") + ")";
        return;
    }
    CurlApi& a = lib.api;
    std::string missing;
    Resolve(handle, "curl_global_init", a.global_init, missing);
    Resolve(handle, "curl_easy_init", a.easy_init, missing);
    Resolve(handle, "curl_easy_setopt", a.easy_setopt, missing);
    Resolve(handle, "curl_easy_perform", a.easy_perform, missing);
    Resolve(handle, "curl_easy_getinfo", a.easy_getinfo, missing);
    Resolve(handle, "curl_easy_strerror", a.easy_strerror, missing);
    Resolve(handle, "curl_easy_cleanup", a.easy_cleanup, missing);
    Resolve(handle, "curl_slist_append", a.slist_append, missing);
    Resolve(handle, "curl_slist_free_all", a.slist_free_all, missing);
    if (!missing.empty()) {
        lib.error = "the HTTP library " + soname + " lacks " + missing;
        return;
    }
    if (CURLcode code = a.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        const char* why = a.easy_strerror(code);
        lib.error = "the HTTP library " + soname + " did not start (" + (why ? why : "unknown reason") + ")";
    }
}

// The table for `soname`, loaded on first use; null when it cannot be used. The reason is logged
// once per name and returned in `error` every time, so each request fails with it and the game
// goes on offline.
const CurlApi* Curl(const std::string& soname, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<LoadedCurl>>* libraries =
        new std::map<std::string, std::unique_ptr<LoadedCurl>>();  // outlives exit-time workers
    LoadedCurl* lib;
    {
        std::lock_guard lock(mutex);
        auto& slot = (*libraries)[soname];
        if (!slot) slot = std::make_unique<LoadedCurl>();
        lib = slot.get();
    }
    std::call_once(lib->once, [&] {
        Load(*lib, soname);
        if (!lib->error.empty()) Log::Error(lib->error + "; online features are off");
    });
    if (!lib->error.empty()) {
        error = lib->error;
        return nullptr;
    }
    return &lib->api;
}

bool Allowed(const std::string& scheme) { return scheme == "http" || scheme == "https" || scheme == "file"; }

long ToMs(double seconds) {
    if (!(seconds > 0)) return 0;  // curl reads 0 as "no limit"; callers give positive values
    return static_cast<long>(std::min(seconds, 86400.0) * 1000.0 + 0.5);
}

struct Transfer {
    Job* job;
    std::string* body;
    std::size_t maxBytes;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->job->cancel.load() ? 1 : 0;
}

// The local path of a file:// address (percent-decoded; empty host or localhost), or nothing
// when the address is not one this machine can read.
std::optional<std::string> LocalPath(const std::string& url) {
    std::string rest = url.substr(url.find(':') + 1);
    if (rest.rfind("//", 0) != 0) return std::nullopt;
    rest = rest.substr(2);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string host = rest.substr(0, slash);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path;
    for (std::size_t i = slash; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(rest[i + 2])))
            return std::nullopt;
        const char c = static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
        if (c == '\0') return std::nullopt;
        path += c;
        i += 2;
    }
    return path;
}

// file:// addresses are read here rather than by the HTTP library: the bundled remote settings
// are read this way at every start, and opening the library for them would map it in every
// session, online or not.
HttpResponse ReadLocalFile(const HttpRequest& q) {
    HttpResponse r;
    const std::optional<std::string> path = LocalPath(q.url);
    if (!path) {
        r.error = "the address " + Http::Redact(q.url) + " is not a local file";
        return r;
    }
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        r.error = "the file " + Http::Redact(q.url) + " could not be read";
        return r;
    }
    // Read to one byte past the cap, so a file that grew since fstat is caught too.
    std::string body;
    body.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), q.maxBytes) + 1);
    std::size_t got = 0;
    bool failed = false;
    while (got < body.size()) {
        const ssize_t n = ::read(fd, body.data() + got, body.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failed) {
        r.error = "the file " + Http::Redact(q.url) + " could not be read";
    } else if (got > q.maxBytes) {
        r.tooLarge = true;
        r.error = "the response is larger than " + std::to_string(q.maxBytes) + " bytes";
    } else {
        body.resize(got);
        r.body = std::move(body);
        r.status = 200;
    }
    return r;
}

HttpResponse Perform(Job& job, const std::string& library) {
    const HttpRequest& q = job.request;
    if (Http::SchemeOf(q.url) == "file") return ReadLocalFile(q);
    HttpResponse r;
    const CurlApi* api = Curl(library, r.error);
    if (!api) return r;
    CURL* curl = api->easy_init();
    if (!curl) {
        r.error = "the HTTP client could not start a transfer";
        return r;
    }
    // Opened at run time, the library may be older than the headers: one that cannot keep
    // redirects away from other protocols is not used.
    if (api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        api->easy_cleanup(curl);
        r.error = "the HTTP library is too old to limit the protocols it follows";
        return r;
    }
    char errbuf[CURL_ERROR_SIZE] = {};
    Transfer t{&job, &r.body, q.maxBytes};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : q.headers) headers = api->slist_append(headers, (name + ": " + value).c_str());

    api->easy_setopt(curl, CURLOPT_URL, q.url.c_str());
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, q.maxRedirects > 0 ? 1L : 0L);
    api->easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(q.maxRedirects, 0)));
    api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ToMs(q.connectTimeout));
    api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, ToMs(q.totalTimeout));
    api->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(q.maxBytes));
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api->easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    api->easy_setopt(curl, CURLOPT_USERAGENT, "DinoMuseum/" DM_VERSION);
    if (headers) api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (q.method == "POST") {
        api->easy_setopt(curl, CURLOPT_POST, 1L);
        api->easy_setopt(curl, CURLOPT_POSTFIELDS, q.body.data());
        api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
    }

    CURLcode code = api->easy_perform(curl);
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    if (api->easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType = type;
    r.status = status;

    if (code != CURLE_OK) {
        r.body.clear();
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.tooLarge = true;
            r.error = "the response is larger than " + std::to_string(q.maxBytes) + " bytes";
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            r.timedOut = true;
            r.error = errbuf[0] ? errbuf : api->easy_strerror(code);
        } else if (code == CURLE_ABORTED_BY_CALLBACK) {
            r.cancelled = true;
            r.error = "cancelled";
        } else {
            r.error = errbuf[0] ? errbuf : api->easy_strerror(code);
        }
        if (r.error.empty()) r.error = "transfer failed";
    }
    if (headers) api->slist_free_all(headers);
    api->easy_cleanup(curl);
    return r;
}

}  // namespace

struct Http::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> queue;
    std::map<HttpRequestId, std::shared_ptr<Job>> active;  // queued or running
    std::vector<std::thread> workers;
    std::string library;  // opened by the first transfer
    HttpRequestId nextId = 0;
    bool stopping = false;
    // Read by posted callbacks on the main thread: once the client is shut down they do nothing.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    void Deliver(const std::shared_ptr<Job>& job, HttpResponse r) {
        // Posted under the lock: once a request leaves `active` its answer is in the queue, and
        // a Cancel() that still found it is honoured.
        std::lock_guard lock(mutex);
        active.erase(job->id);
        if (stopping) return;
        if (job->cancel.load() && !r.cancelled) {
            r = HttpResponse{};
            r.cancelled = true;
            r.error = "cancelled";
        }
        MainThread::Post([alive = alive, done = std::move(job->done), r = std::move(r)] {
            if (alive->load() && done) done(r);
        });
    }

    void Run() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            HttpResponse r;
            if (job->cancel.load()) {
                r.cancelled = true;
                r.error = "cancelled";
            } else {
                r = Perform(*job, library);
            }
            Deliver(job, std::move(r));
        }
    }
};

Http::Http(int workers) : Http(workers, "libcurl.so.4") {}

Http::Http(int workers, std::string library) : impl_(std::make_shared<Impl>()) {
    impl_->library = std::move(library);
    const int n = std::clamp(workers, 1, 8);
    for (int i = 0; i < n; ++i) impl_->workers.emplace_back([impl = impl_.get()] { impl->Run(); });
}

Http::~Http() { Shutdown(); }

Http& Http::Default() {
    // One per engine context: its workers are joined when the context goes.
    struct DefaultClient {
        Http client{2};
    };
    return Context::Current().Get<DefaultClient>().client;
}

HttpRequestId Http::Send(HttpRequest request, Callback done) {
    auto job = std::make_shared<Job>();
    const std::string scheme = SchemeOf(request.url);
    std::string refusal;
    if (request.url.empty())
        refusal = "no address given";
    else if (!Allowed(scheme))
        refusal = "the address scheme '" + scheme + "' is not fetched (only http, https and file)";
    else if (request.method != "GET" && request.method != "POST")
        refusal = "the method '" + request.method + "' is not supported (only GET and POST)";
    else if (request.method == "POST" && scheme == "file")
        refusal = "a file:// address cannot be posted to";

    std::unique_lock lock(impl_->mutex);
    if (impl_->stopping) return 0;
    job->id = ++impl_->nextId;
    job->request = std::move(request);
    job->done = std::move(done);
    if (!refusal.empty()) {
        lock.unlock();
        HttpResponse r;
        r.error = refusal;
        MainThread::Post([alive = impl_->alive, done = std::move(job->done), r = std::move(r)] {
            if (alive->load() && done) done(r);
        });
        return job->id;
    }
    impl_->active[job->id] = job;
    impl_->queue.push_back(job);
    lock.unlock();
    impl_->wake.notify_one();
    return job->id;
}

bool Http::Cancel(HttpRequestId id) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->active.find(id);
    if (it == impl_->active.end()) return false;
    it->second->cancel.store(true);
    return true;
}

int Http::pendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(impl_->active.size());
}

void Http::Shutdown() {
    std::vector<std::thread> joining;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->stopping && impl_->workers.empty()) return;
        impl_->stopping = true;
        impl_->alive->store(false);
        for (auto& [id, job] : impl_->active) job->cancel.store(true);
        impl_->queue.clear();
        joining.swap(impl_->workers);
    }
    impl_->wake.notify_all();
    for (auto& t : joining)
        if (t.joinable()) t.join();
    std::lock_guard lock(impl_->mutex);
    impl_->active.clear();
}

std::string Http::SchemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string s = url.substr(0, colon);
    for (char& c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string Http::Redact(const std::string& url) {
    std::string out = url.substr(0, url.find_first_of("?#"));
    auto start = out.find("://");
    if (start == std::string::npos) return out;
    start += 3;
    auto end = out.find('/', start);
    auto at = out.rfind('@', end == std::string::npos ? out.size() : end);
    if (at != std::string::npos && at >= start) out.erase(start, at + 1 - start);
    return out;
}

}  // namespace engine
