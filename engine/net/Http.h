// HTTP client: requests run on a small pool of worker threads and their results come back on
// the main thread through MainThread::Post, so a callback may touch game state directly.
//
//   engine::Http::Default().Send({.url = url, .totalTimeout = 10.0}, [self](const engine::HttpResponse& r) {
//       if (auto* me = self.get(); me && r.ok()) me->Use(r.body);
//   });
//
// Only http://, https:// and file:// addresses are fetched, and redirects may lead only to
// http:// or https://. A callback holds weak references (Ref<T>) to whatever it touches: it
// runs a frame or more after the request was sent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// --- A request ---
struct HttpRequest {
    std::string url;
    std::string method = "GET";                                // GET or POST
    std::string body;                                          // sent with POST
    std::vector<std::pair<std::string, std::string>> headers;  // name, value
    double connectTimeout = 5.0;                               // seconds, real time
    double totalTimeout = 15.0;                                // seconds, real time, whole transfer
    std::size_t maxBytes = 8u << 20;                           // a longer body fails the request
    int maxRedirects = 5;                                      // 0: redirects are not followed
};

// --- Its outcome ---
struct HttpResponse {
    long status = 0;           // HTTP status; 200 for a file:// read; 0 when nothing came back
    std::string body;
    std::string contentType;   // as the server sent it; empty when none
    std::string error;         // why the transfer failed; empty when it did not
    bool timedOut = false;     // a connect or total timeout ended it
    bool tooLarge = false;     // the body went over maxBytes
    bool cancelled = false;    // Cancel() ended it
    // The transfer succeeded and the status is 2xx.
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

using HttpRequestId = std::uint64_t;

class Http {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    explicit Http(int workers = 2);
    // The same over another build of the HTTP library (a shared library name for dlopen); it is
    // opened by the first transfer. One that cannot be loaded makes every request fail.
    Http(int workers, std::string library);
    ~Http();  // aborts transfers in flight, joins the workers; no callback runs afterwards
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // The current engine context's client, shut down and joined when the context goes.
    static Http& Default();

    // --- Requests ---
    // Queues the request; `done` runs exactly once on the main thread (unless the client is shut
    // down first). A bad address or scheme fails without touching the network.
    HttpRequestId Send(HttpRequest request, Callback done);
    HttpRequestId Get(const std::string& url, Callback done) { return Send({.url = url}, std::move(done)); }
    // Ends a request; its callback then reports cancelled. False when it has already finished.
    bool Cancel(HttpRequestId id);
    int pendingCount() const;  // sent, callback not yet posted

    // --- Shutdown ---
    // Aborts every transfer and joins the workers; pending callbacks never run. Idempotent.
    void Shutdown();

    // --- Helpers ---
    // The scheme of an address in lower case ("https"), or empty when it has none.
    static std::string SchemeOf(const std::string& url);
    // An address fit for a log line: user name, password, query and fragment removed, since
    // collectors and config hosts often carry keys there.
    static std::string Redact(const std::string& url);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
