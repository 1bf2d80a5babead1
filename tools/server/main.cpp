// tarsilo-server: the publisher's side on loopback, for the tests and the demo.
// See README.md for the publisher folder, the fault plan and the control endpoint.

#include "FaultPlan.h"
#include "Publisher.h"
#include "PublisherServer.h"
#include "RequestLog.h"

#include <QFile>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <pthread.h>
#include <thread>

namespace {

// Goes to standard output with status 0 for --help, to standard error with status 2 for an
// argument that cannot be parsed, and is appended to the message when a required option is
// missing.
const char* const usage =
    "usage: tarsilo-server --publisher DIR --cert PEM --key PEM [options]\n"
    "       tarsilo-server --print-hosts\n"
    "options:\n"
    "  --faults FILE       fault plan loaded at start (JSON, see README.md)\n"
    "  --requests FILE     request log, one JSON object per line\n"
    "  --log FILE          the server's own log (default: standard error)\n"
    "  --control-port N    control endpoint on 127.0.0.1 (default 8099, 0: none)\n"
    "  --app-port N        application server port (default: from the app host, else 443)\n"
    "  --http-port N       content server, plain HTTP (default: from the content domain, else 80)\n"
    "  --https-port N      content server, HTTPS (default 443)\n"
    "  --ready-file FILE   written once every port is bound\n"
    "  --other-cert PEM    with --other-key: the certificate that hosts the fault plan names\n"
    "                      \"untrusted\" present (signed by a CA the clients do not trust)\n";

// "host[:port]" -> host, port (or `fallback`)
std::pair<std::string, int> SplitHostPort(const std::string& s, int fallback) {
    // "app.test:8443" gives {"app.test", 8443}, while "app.test" gives the fallback port. atoi
    // yields 0 when no digits follow the colon.
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return {s, fallback};
    return {s.substr(0, colon), std::atoi(s.c_str() + colon + 1)};
}

// Returns the exit status, so that main can report and leave with a single return statement.
int Fail(const std::string& text) {
    std::fprintf(stderr, "tarsilo-server: %s\n", text.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    ServerConfig cfg;
    cfg.publisherId = TARSILO_PUBLISHER_ID;
    cfg.accessSegment = TARSILO_ACCESS_SEGMENT;
    // The compiled-in hosts supply the default ports; the port options below replace them.
    std::tie(cfg.appHost, cfg.appPort) = SplitHostPort(TARSILO_APP_HOST, 443);
    std::tie(cfg.contentDomain, cfg.httpPort) = SplitHostPort(TARSILO_CONTENT_DOMAIN, 80);

    std::map<std::string, std::string> opt;
    bool printHosts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--print-hosts") {
            printHosts = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a.compare(0, 2, "--") == 0 && i + 1 < argc) {
            // Takes the next argument as the value whatever it looks like: "--app-port 8443"
            // stores "8443" under "app-port". A repeated option keeps its last value, and a name
            // in last place with no value falls through to the usage error.
            opt[a.substr(2)] = argv[++i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (opt.count("app-port")) cfg.appPort = std::stoi(opt["app-port"]);
    if (opt.count("http-port")) cfg.httpPort = std::stoi(opt["http-port"]);
    if (opt.count("https-port")) cfg.httpsPort = std::stoi(opt["https-port"]);
    const int controlPort = opt.count("control-port") ? std::stoi(opt["control-port"]) : 8099;

    // Placed after the port overrides, so the printed values are the effective ones, and before
    // the required-option check, so it works without a publisher folder or certificate.
    if (printHosts) {
        std::printf(
            "APP_HOST=%s\nAPP_PORT=%d\nCONTENT_DOMAIN=%s\nCONTENT_HOSTS=%d\nHTTP_PORT=%d\nHTTPS_PORT=%d\n"
            "CONTROL_PORT=%d\nPUBLISHER_ID=%s\nACCESS_SEGMENT=%s\n",
            cfg.appHost.c_str(), cfg.appPort, cfg.contentDomain.c_str(), cfg.contentHosts, cfg.httpPort,
            cfg.httpsPort, controlPort, cfg.publisherId.c_str(), cfg.accessSegment.c_str());
        return 0;
    }
    for (const char* need : {"publisher", "cert", "key"})
        if (!opt.count(need)) return Fail(std::string("--") + need + " is required\n" + usage);

    RequestLog log;
    // Looking up an absent option yields an empty string, which Open takes as "no such file
    // wanted".
    if (!log.Open(QString::fromStdString(opt["requests"]), QString::fromStdString(opt["log"])))
        return Fail("cannot open the log files");
    FaultPlan plan;
    if (opt.count("faults")) {
        QFile f(QString::fromStdString(opt["faults"]));
        std::string why;
        if (!f.open(QIODevice::ReadOnly)) return Fail("cannot read " + opt["faults"]);
        if (!plan.Load(f.readAll(), why)) return Fail(opt["faults"] + ": " + why);
    }
    Publisher pub(QString::fromStdString(opt["publisher"]));

    // Signals are taken by sigwait below; every thread started from here inherits the mask.
    // A client that goes away mid-answer must not kill the server through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // sigwait needs these signals blocked; left unblocked, their default action would end the
    // process without the shutdown sequence at the end of main.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::atomic<bool> stopping{false};
    // handlers keeps references to pub, plan, log and stopping, so those are declared before it.
    // The servers are declared after it and are therefore destroyed first.
    PublisherServer handlers(cfg, pub, plan, log, stopping);
    // Lives as long as the process.
    SSL_CTX* other = nullptr;
    // Giving just one of the two options also enters here; the other path is then empty, its load
    // fails and the program refuses to start.
    if (opt.count("other-cert") || opt.count("other-key")) {
        other = SSL_CTX_new(TLS_server_method());
        if (!other || SSL_CTX_use_certificate_chain_file(other, opt["other-cert"].c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(other, opt["other-key"].c_str(), SSL_FILETYPE_PEM) != 1)
            return Fail("cannot load the other certificate or key");
    }

    // Listeners: plain HTTP for the content server; TLS for the content server and the
    // application server (one listener when they share a port). All on loopback only.
    std::map<int, bool> ports{{cfg.httpPort, false}, {cfg.httpsPort, true}, {cfg.appPort, true}};
    std::vector<std::unique_ptr<httplib::Server>> servers;
    // The map holds one entry per distinct port: HTTP 80, HTTPS 443 and application 443 make two
    // listeners, and the handlers tell the two servers on 443 apart by the Host header.
    for (const auto& [port, tls] : ports) {
        std::unique_ptr<httplib::Server> svr;
        if (tls)
            svr = std::make_unique<httplib::SSLServer>(opt["cert"].c_str(), opt["key"].c_str());
        else
            svr = std::make_unique<httplib::Server>();
        if (!svr->is_valid()) return Fail("cannot load the certificate or key");
        handlers.Install(*svr, tls);
        // The downcast holds because every entry with tls set was created as an SSLServer above.
        if (tls && other) handlers.InstallUntrusted(static_cast<httplib::SSLServer&>(*svr), other);
        // Binding is kept apart from listening so that a port already in use ends the program
        // before any listener thread exists.
        if (!svr->bind_to_port("127.0.0.1", port))
            return Fail("cannot bind 127.0.0.1:" + std::to_string(port));
        log.Diag(std::string(tls ? "https" : "http") + " on 127.0.0.1:" + std::to_string(port));
        servers.push_back(std::move(svr));
    }
    if (controlPort > 0) {
        auto svr = std::make_unique<httplib::Server>();
        handlers.InstallControl(*svr);
        if (!svr->bind_to_port("127.0.0.1", controlPort))
            return Fail("cannot bind 127.0.0.1:" + std::to_string(controlPort));
        log.Diag("control on 127.0.0.1:" + std::to_string(controlPort));
        servers.push_back(std::move(svr));
    }

    // The lambdas capture references to elements of servers, so the vector must not grow or shrink
    // from here on. Returning before the joins is not allowed either: destroying a joinable
    // std::thread terminates the process.
    std::vector<std::thread> threads;
    for (auto& svr : servers)
        threads.emplace_back([&svr] { svr->listen_after_bind(); });
    // Every port is bound by now, so whoever waits for this file can start connecting.
    if (opt.count("ready-file")) {
        QFile ready(QString::fromStdString(opt["ready-file"]));
        if (ready.open(QIODevice::WriteOnly)) ready.write("ready\n");
    }
    log.Diag("serving " + opt["publisher"] + " as app " + cfg.appHost + ":" + std::to_string(cfg.appPort) +
             ", content dl<N>." + cfg.contentDomain);

    int sig = 0;
    // The main thread sleeps here while the listener threads serve. A signal that arrived after
    // the mask was set has stayed pending and is taken at once.
    sigwait(&stopSignals, &sig);
    log.Diag(std::string("stopping on ") + strsignal(sig));
    // Set before the servers are stopped and joined, so that handlers waiting out a delay wake up
    // instead of holding up the joins.
    stopping = true;
    // Makes listen_after_bind return in each thread, which the joins below depend on.
    for (auto& svr : servers)
        svr->stop();
    for (auto& t : threads)
        t.join();
    log.Diag("stopped");
    return 0;
}
