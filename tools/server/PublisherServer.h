#pragma once
// The request handlers of the test publisher server. One handler serves every public
// listener (HTTP and HTTPS) and tells the two servers apart by the Host header:
//   - the application host: POST "/" with a request envelope, GET "player/", GET "img/NAME";
//   - "dl<N>.<content domain>": GET "/<lid>/<access segment>/<cid>/<file>?...bytes=B...",
//     answered with the file from byte B to its end.
// Each request is counted per host, matched against the fault plan, logged, and then
// answered, shaped as the plan says.
//
// Handlers run in the listeners' connection threads; the shared parts (Publisher,
// FaultPlan, RequestLog) lock for themselves. `stopping` is set once by the main thread
// at SIGTERM and polled by the waits inside handlers.

#include <httplib.h>

#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FaultPlan;
class Publisher;
class RequestLog;
struct FaultAction;
struct Envelope;

struct ServerConfig {
    std::string publisherId; // 24 hex digits, the "u" query value
    std::string appHost;     // host name of the application server, without port
    int appPort = 443;
    std::string contentDomain; // what follows "dl<N>." in content hosts, without port
    int httpPort = 80;         // content server, plain
    int httpsPort = 443;       // content server, TLS
    std::string accessSegment = "v";
    int contentHosts = 20; // dl0 .. dl19
};

class PublisherServer {
public:
    PublisherServer(const ServerConfig& cfg, Publisher& pub, FaultPlan& plan, RequestLog& log,
                    const std::atomic<bool>& stopping);

    void Install(httplib::Server& svr, bool tls);
    void InstallControl(httplib::Server& svr);
    // Hosts that the fault plan names "untrusted" present the certificate of other (a CA
    // the clients do not trust) in the TLS handshake of svr; the others keep svr's own.
    void InstallUntrusted(httplib::SSLServer& svr, SSL_CTX* other);

private:
    // A full answer before shaping: an in-memory body, or a byte range of a file.
    struct Answer {
        int status = 200;
        std::string contentType = "text/plain";
        std::string body;
        QString file;
        int64_t offset = 0;
        int64_t length = 0;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string note; // why, for the logs
    };

    void Handle(const httplib::Request& req, httplib::Response& res, bool tls);
    std::string Label(const std::string& hostName) const;
    Answer Portal(const std::string& hostHeader) const;
    Answer App(const httplib::Request& req, const std::string& path, int& kind, std::string& upload);
    Answer Post(const std::string& body, int& kind, std::string& upload);
    Answer Content(const httplib::Request& req, const std::string& path);
    Answer Refused(int status, const std::string& label, const httplib::Request& req, bool tls) const;
    void Send(const Answer& a, const FaultAction& fault, httplib::Response& res);
    // Ends the request's connection at once, without an answer.
    void DropConnection(const httplib::Request& req) const;
    // The TLS server-name callback of InstallUntrusted.
    static int ServerName(SSL* ssl, int* alert, void* arg);
    // Sleeps up to ms, waking early at shutdown; false when the server is stopping.
    bool Wait(int ms) const;

    ServerConfig m_cfg;
    Publisher& m_pub;
    FaultPlan& m_plan;
    RequestLog& m_log;
    const std::atomic<bool>& m_stopping;
    SSL_CTX* m_other = nullptr; // set once before the listeners start
};
