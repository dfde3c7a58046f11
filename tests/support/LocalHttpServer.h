// A tiny threaded HTTP/1.1 server on the loopback interface for tests. Routes are scripted by
// path: a fixed reply (status, body, content type, delay, extra headers) or a handler that
// builds the reply from the request. Every request it receives is recorded.
//
//   LocalHttpServer server;
//   server.Route("/config.json", {.body = R"({"k":"v"})", .contentType = "application/json"});
//   server.Route("/slow", {.body = "late", .delayMs = 2000});
//   std::string url = server.Url("/config.json");   // http://127.0.0.1:<port>/config.json
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    int delayMs = 0;  // wait before the reply is written (the server's shutdown cuts it short)
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Location", "/other"}
};

struct ReceivedRequest {
    std::string method;
    std::string path;  // with its query, as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpReply(const ReceivedRequest&)>;

    LocalHttpServer();   // listens on 127.0.0.1 at a free port
    ~LocalHttpServer();  // stops, cuts delays short and joins every thread
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // --- Routes (exact path, query ignored); an unknown path gets 404 ---
    void Route(const std::string& path, HttpReply reply);
    void Route(const std::string& path, Handler handler);

    // --- Addresses ---
    int port() const { return port_; }
    std::string Url(const std::string& path) const;

    // --- What arrived ---
    std::vector<ReceivedRequest> requests() const;
    int RequestCount(const std::string& path) const;

    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd);
    bool WaitOrStop(int ms);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, Handler> routes_;
    std::vector<ReceivedRequest> received_;
    std::thread acceptThread_;
    std::vector<std::thread> connections_;
};

}  // namespace testing_support
