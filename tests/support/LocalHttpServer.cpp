/*
 * Serves scripted HTTP replies to tests over loopback sockets. One thread accepts connections and
 * starts a thread for each, which reads a request, records it, looks up its route, waits out any
 * delay, replies and closes. mutex_ guards the routes, the recorded requests and the list of
 * connection threads; the atomic stopping_ flag ends the polling loops. Stop joins the accept
 * thread first, then the connection threads.
 */
#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>

namespace testing_support {
namespace {
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void WriteAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, so the loop goes on from `sent`. MSG_NOSIGNAL turns
        // a closed peer into an error return instead of a SIGPIPE that would end the test.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}
}  // namespace

LocalHttpServer::LocalHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() { Stop(); }

void LocalHttpServer::Stop() {
    // Only the first call does the work, so the destructor may follow an explicit Stop.
    if (stopping_.exchange(true)) return;
    stopped_.notify_all();
    // With the accept thread joined, no further connection thread can be added behind the swap
    // below.
    if (acceptThread_.joinable()) acceptThread_.join();
    // The threads are joined outside the lock, because Serve takes mutex_ itself and would
    // otherwise deadlock with this join.
    std::vector<std::thread> conns;
    {
        std::lock_guard lock(mutex_);
        conns.swap(connections_);
    }
    for (auto& t : conns)
        if (t.joinable()) t.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void LocalHttpServer::Route(const std::string& path, HttpReply reply) {
    // The explicit Handler selects the other overload, so fixed replies and handlers share one
    // route table.
    Route(path, Handler([reply](const ReceivedRequest&) { return reply; }));
}

void LocalHttpServer::Route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ReceivedRequest> LocalHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int LocalHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(received_.begin(), received_.end(), [&](const ReceivedRequest& r) {
        // Without a '?', find gives npos and substr keeps the whole path. "/a?x=1" and "/a" both
        // count for "/a".
        return r.path.substr(0, r.path.find('?')) == path;
    }));
}

// True when the full delay has passed, false when the server is stopping. The wait releases
// mutex_, so other connections carry on meanwhile.
bool LocalHttpServer::WaitOrStop(int ms) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void LocalHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms timeout brings the loop back to check stopping_ even when nobody connects.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LocalHttpServer::Serve(int fd) {
    // Read the head, then as much body as Content-Length announces; waits poll so Stop() is quick.
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t want = 0;
    char buf[8192];
    auto readSome = [&]() -> bool {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, 50);
        // A quiet 50 ms is no failure: true sends the caller round its loop again, unless the
        // server is stopping.
        if (ready == 0) return !stopping_;
        if (ready < 0) return false;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        data.append(buf, static_cast<std::size_t>(n));
        return true;
    };
    while (headEnd == std::string::npos) {
        if (!readSome()) { ::close(fd); return; }
        // All the data is searched again, as the blank line may be split between two reads.
        headEnd = data.find("\r\n\r\n");
    }
    ReceivedRequest req;
    std::istringstream head(data.substr(0, headEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    first >> req.method >> req.path;
    while (std::getline(head, line)) {
        // getline splits at the line feed and leaves the carriage return, which must not end up in
        // the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        req.headers[Lower(line.substr(0, colon))] = value;
    }
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) want = std::stoul(it->second);
    // The 4 is the length of the blank-line marker: with headEnd at 100 and a Content-Length of
    // 20, reading goes on until 124 bytes are there.
    while (data.size() - (headEnd + 4) < want)
        if (!readSome()) break;
    req.body = data.substr(headEnd + 4, want);

    // The handler is copied under the lock and called outside it, so it may use the server's own
    // methods, and a slow one does not block other connections.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        received_.push_back(req);
        auto it = routes_.find(req.path.substr(0, req.path.find('?')));
        if (it != routes_.end()) handler = it->second;
    }
    HttpReply reply = handler ? handler(req) : HttpReply{.status = 404, .body = "not found"};
    if (reply.delayMs > 0 && !WaitOrStop(reply.delayMs)) {
        ::close(fd);
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    // A HEAD reply still announces the body's length but carries no body.
    if (req.method != "HEAD") out += reply.body;
    WriteAll(fd, out);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace testing_support
