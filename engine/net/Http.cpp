// The HTTP client over libcurl: a queue of jobs, a few worker threads, results posted to the
// main thread.
#include "engine/net/Http.h"
#include "engine/core/Context.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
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

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

HttpResponse Perform(Job& job) {
    HttpResponse r;
    const HttpRequest& q = job.request;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "the HTTP client could not start a transfer";
        return r;
    }
    char errbuf[CURL_ERROR_SIZE] = {};
    Transfer t{&job, &r.body, q.maxBytes};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : q.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, q.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, q.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(q.maxRedirects, 0)));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ToMs(q.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ToMs(q.totalTimeout));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(q.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "DinoMuseum/" DM_VERSION);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (q.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, q.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
    }

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType = type;
    r.status = status;

    if (code == CURLE_OK) {
        if (Http::SchemeOf(q.url) == "file") r.status = 200;
    } else {
        r.body.clear();
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.tooLarge = true;
            r.error = "the response is larger than " + std::to_string(q.maxBytes) + " bytes";
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            r.timedOut = true;
            r.error = errbuf[0] ? errbuf : curl_easy_strerror(code);
        } else if (code == CURLE_ABORTED_BY_CALLBACK) {
            r.cancelled = true;
            r.error = "cancelled";
        } else {
            r.error = errbuf[0] ? errbuf : curl_easy_strerror(code);
        }
        if (r.error.empty()) r.error = "transfer failed";
    }
    if (headers) curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

}  // namespace

struct Http::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> queue;
    std::map<HttpRequestId, std::shared_ptr<Job>> active;  // queued or running
    std::vector<std::thread> workers;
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
                r = Perform(*job);
            }
            Deliver(job, std::move(r));
        }
    }
};

Http::Http(int workers) : impl_(std::make_shared<Impl>()) {
    InitCurlOnce();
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
