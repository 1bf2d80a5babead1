/*
 * Plays the application server and the numbered content servers of a publisher, told apart by the
 * Host header. Each request is labelled, counted and matched against the fault plan; then an
 * Answer is built, logged, and only after that dropped, held or sent. Because an Answer is just a
 * description (status, headers, body or file range), a fault can shift its range before any byte
 * is read. Sending turns it into a plain response or into a paced stream that can break off.
 * Certificate faults act earlier, during the TLS handshake, and separate control routes load the
 * plan and read the log.
 */
#include "PublisherServer.h"

#include "Envelope.h"
#include "FaultPlan.h"
#include "Publisher.h"
#include "RequestLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 127 would be as plain char.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string ContentTypeOf(const std::string& name) {
    // Without a dot, npos + 1 wraps to 0 and the whole name is taken as the extension, which
    // normally ends in the default type.
    const std::string ext = Lower(name.substr(name.find_last_of('.') + 1));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "webp") return "image/webp";
    return "application/octet-stream";
}

// Empty parts are kept: "/a/b" gives "", "a", "b". Content relies on this when it counts the
// segments of a path.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A whole non-negative decimal number, or -1.
int64_t Decimal(const std::string& s) {
    // Eighteen digits always fit into int64_t, so the loop below cannot overflow. Signs and spaces
    // are refused as well.
    if (s.empty() || s.size() > 18) return -1;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Writes the stamp as eight bytes, highest first, before encoding: 1 becomes "AAAAAAAAAAE=".
std::string Base64Stamp(int64_t stamp) {
    QByteArray be(8, '\0');
    auto v = static_cast<uint64_t>(stamp);
    for (int i = 7; i >= 0; --i, v >>= 8)
        be[i] = static_cast<char>(v & 0xff);
    return be.toBase64().toStdString();
}

} // namespace

// The publisher and the plan each hold a mutex and cannot be copied; they are used by reference
// and must outlive this object.
PublisherServer::PublisherServer(const ServerConfig& cfg, Publisher& pub, FaultPlan& plan, RequestLog& log,
                                 const std::atomic<bool>& stopping)
    : m_cfg(cfg), m_pub(pub), m_plan(plan), m_log(log), m_stopping(stopping) {}

// Call once for each listener. The pattern takes every path, so routing is left to Handle; `tls`
// only tells it which scheme the request came in by.
void PublisherServer::Install(httplib::Server& svr, bool tls) {
    auto handler = [this, tls](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res, tls);
    };
    svr.Get(".*", handler);
    svr.Post(".*", handler);
    // A request hangs or trickles in its own thread: keep enough of them for a test that
    // holds several at once.
    svr.new_task_queue = [] { return new httplib::ThreadPool(48); };
    svr.set_payload_max_length(16 << 20);
}

// Sleeps in steps of at most 20 ms so that a long hold ends soon after the server is told to stop.
// Returns false when stopping, and callers then give up the request.
bool PublisherServer::Wait(int ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (m_stopping) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
    }
    return !m_stopping;
}

std::string PublisherServer::Label(const std::string& hostName) const {
    if (hostName == m_cfg.appHost) return "app";
    // dl<N>.<content domain>
    const std::string suffix = "." + m_cfg.contentDomain;
    // The length test demands at least one character between "dl" and the suffix, and keeps the
    // subtraction in the second compare from wrapping.
    if (hostName.size() > 2 + suffix.size() && hostName.compare(0, 2, "dl") == 0 &&
        hostName.compare(hostName.size() - suffix.size(), suffix.size(), suffix) == 0) {
        // The label is rebuilt from the number, so with enough hosts configured "dl07" and "dl7"
        // share one label and one request count.
        const int64_t n = Decimal(hostName.substr(2, hostName.size() - 2 - suffix.size()));
        if (n >= 0 && n < m_cfg.contentHosts) return "dl" + std::to_string(n);
    }
    return "";
}

void PublisherServer::Handle(const httplib::Request& req, httplib::Response& res, bool tls) {
    const std::string hostHeader = req.get_header_value("Host");
    // The port is cut off and case ignored, since host names compare without case and Label
    // expects lower case.
    const std::string hostName = Lower(hostHeader.substr(0, hostHeader.find(':')));
    const std::string label = Label(hostName);
    const size_t q = req.target.find('?');
    const std::string path = req.target.substr(0, q);
    // The npos case needs its own branch: npos + 1 is 0 and would copy the whole target into the
    // query.
    const std::string query = q == std::string::npos ? "" : req.target.substr(q + 1);

    RequestFacts facts;
    // Unknown hosts are counted and matched together as "?", while the log entry keeps their empty
    // label.
    facts.label = label.empty() ? "?" : label;
    // Must come before Match, because the number is one of the facts a rule can ask for.
    facts.number = m_plan.Count(facts.label);
    facts.scheme = tls ? "https" : "http";
    facts.path = path;
    // The kind is read from the raw first byte, ahead of any parsing, so a rule can also match a
    // body that Post would later refuse.
    if (label == "app" && req.method == "POST" && !req.body.empty())
        facts.kind = static_cast<unsigned char>(req.body[0]);
    const FaultAction fault = m_plan.Match(facts);

    int kind = -1;
    std::string upload;
    Answer a;
    // The order sets the precedence: portal page, then fixed status or body, then the real answer.
    // The first two never reach Post, so such a report is neither stored nor counted as an exam
    // result. Drop, hold, cut and rate act further down, after a report has been stored.
    if (fault.portal) {
        a = Portal(hostHeader);
    } else if (fault.status || fault.hasBody) {
        a = Refused(fault.status ? fault.status : 200, label, req, tls);
        if (fault.hasBody) a.body = fault.body;
    } else if (label == "app") {
        a = App(req, path, kind, upload);
    } else if (!label.empty()) {
        a = Content(req, path);
        // A server that ignores the range: the whole file, whatever was asked.
        if (fault.whole && !a.file.isEmpty()) {
            // Content sets length to size minus offset, so the sum is the file size again: 1000
            // bytes asked from 400 go from (400, 600) to (0, 1000).
            a.length += a.offset;
            a.offset = 0;
            a.note = "whole file, bytes ignored";
        }
        // A server that counts from another byte: the asked length, from the wrong place.
        if (fault.from >= 0 && !a.file.isEmpty()) {
            // For a file of 1000 bytes asked from 400, `from` = 100 sends bytes 100 to 699. With
            // `from` = 900 only 100 bytes remain, and the length shrinks to that.
            const int64_t size = a.offset + a.length;
            a.offset = std::min(fault.from, size);
            a.length = std::min(a.length, size - a.offset);
            a.note = "from byte " + std::to_string(a.offset);
        }
    } else {
        a.status = 404;
        a.body = "unknown host " + hostHeader + "\n";
    }

    // Request bodies are binary and go into the JSON as Base64. "status" is the one decided above,
    // even if the answer is then dropped or the hold is interrupted.
    QJsonObject entry{{"time", QDateTime::currentMSecsSinceEpoch()},
                      {"scheme", QString::fromStdString(facts.scheme)},
                      {"method", QString::fromStdString(req.method)},
                      {"host", QString::fromStdString(hostHeader)},
                      {"label", QString::fromStdString(label)},
                      {"n", facts.number},
                      {"path", QString::fromStdString(path)},
                      {"query", QString::fromStdString(query)},
                      {"body", QString::fromLatin1(QByteArray::fromStdString(req.body).toBase64())},
                      {"status", a.status}};
    if (kind >= 0) entry.insert("kind", kind);
    if (!upload.empty()) entry.insert("upload", QString::fromStdString(upload));
    if (fault.Any()) entry.insert("fault", QString::fromStdString(fault.name));
    // Logged before the drop and the hold, so a test can see a request that is still waiting or
    // never gets an answer.
    m_log.Request(entry);
    m_log.Diag(facts.scheme + " " + req.method + " " + hostHeader + " " + req.target + " #" +
               std::to_string(facts.number) + " -> " + std::to_string(a.status) +
               (a.note.empty() ? "" : " (" + a.note + ")") + (fault.Any() ? " fault " + fault.name : ""));

    if (fault.drop) {
        DropConnection(req);
        res.status = 500; // never reaches the client: its connection is gone
        return;
    }
    // No answer until the client gives up: headers are not sent before the wait ends.
    if (fault.hangMs > 0 && !Wait(fault.hangMs)) {
        // Reached only when the server stops during the hold; a hold that runs its full time goes
        // on to Send.
        res.status = 503;
        return;
    }
    Send(a, fault, res);
}

// Builds the answer for an injected status without looking at the folder. A redirect repeats the
// full target, query included, so the next server is asked for the same file and the same "bytes".
// It adds no port, which leaves the client on the default one of the scheme.
PublisherServer::Answer PublisherServer::Refused(int status, const std::string& label,
                                                 const httplib::Request& req, bool tls) const {
    Answer a;
    a.status = status;
    a.note = "injected";
    // A content server's 3xx names the next server by its number: 302 hands over to dl2.
    if (status >= 300 && status < 400 && label.compare(0, 2, "dl") == 0)
        a.headers.push_back({"Location", std::string(tls ? "https" : "http") + "://dl" +
                                             std::to_string(status - 300) + "." + m_cfg.contentDomain +
                                             req.target});
    return a;
}

PublisherServer::Answer PublisherServer::Portal(const std::string& hostHeader) const {
    // What a hotel or airport network answers before its sign-in: a page of its own, 200,
    // for any address asked.
    Answer a;
    a.contentType = "text/html; charset=utf-8";
    a.body = "<!DOCTYPE html>\n<html><head><title>Sign in to the network</title></head>\n"
             "<body><h1>Welcome</h1><p>Sign in to reach " +
             hostHeader +
             ".</p>\n<form method=\"post\" action=\"/login\"><input name=\"room\">"
             "<button>Connect</button></form></body></html>\n";
    a.note = "captive portal";
    return a;
}

// `kind` and `upload` are filled only through Post; for other requests they keep the caller's
// values, and Handle leaves both fields out of the log.
PublisherServer::Answer PublisherServer::App(const httplib::Request& req, const std::string& path, int& kind,
                                             std::string& upload) {
    Answer a;
    // Checked ahead of method and path, so even the plain reachability GET needs the right "u".
    if (req.get_param_value("u") != m_cfg.publisherId) {
        a.status = 404;
        a.body = "unknown publisher\n";
        a.note = "u is not the publisher id";
        return a;
    }
    if (req.method == "POST") {
        if (path != "/") {
            a.status = 404;
            return a;
        }
        // Compared as a whole string: a type with a parameter such as a charset is refused too.
        if (req.get_header_value("Content-Type") != "application/octet-stream") {
            a.status = 400;
            a.body = a.note = "content type is not application/octet-stream";
            return a;
        }
        return Post(req.body, kind, upload);
    }
    if (path == "/") {
        // The address itself answers a plain GET, so that reaching the server can be checked.
        a.body = "tarsilo test publisher\n";
        return a;
    }
    if (path == "/player/") {
        const auto v = m_plan.Version();
        // A version set in the fault plan wins over the one in server.json.
        a.body = v ? *v : m_pub.Version();
        return a;
    }
    if (path.compare(0, 5, "/img/") == 0) {
        // Decoded before the name is checked, so "%2F" has already become a slash when Picture
        // tests it and is refused there. The false keeps '+' as a plus sign.
        const std::string name = httplib::detail::decode_url(path.substr(5), false);
        if (const auto file = m_pub.Picture(name)) {
            // Only the path and size are noted here; Send opens the file.
            a.file = *file;
            a.length = QFileInfo(*file).size();
            a.contentType = ContentTypeOf(name);
            return a;
        }
        a.status = 404;
        a.note = "no picture " + name;
        return a;
    }
    a.status = 404;
    return a;
}

// Parses the envelope and acts on its kind. A body that does not parse gets 400 with the parser's
// reason and leaves `kind` unset, so the log entry has no kind.
PublisherServer::Answer PublisherServer::Post(const std::string& body, int& kind, std::string& upload) {
    Answer a;
    ::Envelope env;
    std::string why;
    if (!::Envelope::Parse(body, env, why)) {
        a.status = 400;
        a.body = why + "\n";
        a.note = why;
        return a;
    }
    kind = env.kind;
    const std::string lidHex = ToHex(env.lid);
    switch (env.kind) {
    case ::Envelope::Refresh: {
        const auto course = m_pub.ReadCourse(lidHex, ToHex(env.cid));
        if (!course) {
            a.status = 404;
            a.note = "no course " + lidHex + "/" + ToHex(env.cid);
            return a;
        }
        const auto sec = m_plan.Sec();
        // A forced stamp replaces the course's own both in "sec" and in the comparison below, so
        // the client is told one consistent value.
        const int64_t stamp = sec ? *sec : course->stamp;
        QJsonObject answer{{"sec", QString::fromStdString(Base64Stamp(stamp))},
                           {"lcn", QJsonObject{{"data", m_pub.UserRecord(lidHex)}}}};
        // Any difference sends the course, whether the client's stamp is older or newer. With a
        // stamp of 5000, a client at 5000 gets only "sec" and the user record; one at 4000 or 6000
        // also gets "crs".
        if (env.Sync() != stamp)
            answer.insert("crs", QJsonObject{{"info", course->info}, {"data", course->data}});
        a.contentType = "application/json";
        a.body = QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString();
        a.note = env.Sync() != stamp ? "changed" : "unchanged";
        return a;
    }
    case ::Envelope::StartCheck: {
        const std::string examHex = ToHex(env.ItemId());
        const auto forced = m_plan.XWait(examHex);
        // The result travels in the header alone. Without a forced text it is the remaining wait
        // in seconds, "0" when the exam may be taken now.
        a.headers.push_back(
            {"x-wait", forced ? *forced : std::to_string(m_pub.RemainingWait(lidHex, examHex))});
        return a;
    }
    case ::Envelope::ExamReport:
        // An exam report first updates the pass or the wait, then falls through so that its raw
        // body is stored like a watch report.
        m_pub.RecordExamReport(env);
        [[fallthrough]];
    case ::Envelope::WatchReport:
        upload = m_pub.StoreUpload(env.kind, body);
        a.note = "stored " + upload;
        return a;
    }
    // A kind without a case above ends here with the default answer and nothing stored.
    return a;
}

// Checks go from method to path shape, access segment, file and offset, and the first that fails
// decides the status. The answer carries a file range, not data.
PublisherServer::Answer PublisherServer::Content(const httplib::Request& req, const std::string& path) {
    Answer a;
    if (req.method != "GET") {
        a.status = 405;
        return a;
    }
    // /<lid>/<access segment>/<cid>/<file>
    const std::vector<std::string> parts = Split(path, '/');
    // The leading slash makes the first of the five parts empty. A missing segment or a trailing
    // slash changes the count and gives 404.
    if (parts.size() != 5 || !parts[0].empty()) {
        a.status = 404;
        a.note = "not a media path";
        return a;
    }
    if (parts[2] != m_cfg.accessSegment) {
        a.status = 403;
        a.note = "access segment " + parts[2];
        return a;
    }
    // MediaFile checks both ids and the name itself, so the raw path segments can be passed on as
    // they are.
    const auto file = m_pub.MediaFile(parts[1], parts[3], parts[4]);
    if (!file) {
        a.status = 404;
        a.note = "no media file";
        return a;
    }
    // Streaming sends "bytes=B&r=..&f=..&v=..", downloads "r=..&f=..&v=..&bytes=B".
    const int64_t from = req.has_param("bytes") ? Decimal(req.get_param_value("bytes")) : -1;
    const int64_t size = QFileInfo(*file).size();
    // Decimal's -1 covers text that is no number, and a missing parameter was given the same
    // value.
    if (from < 0) {
        a.status = 400;
        a.body = a.note = "bytes is missing or not a number";
        return a;
    }
    // An offset equal to the size is accepted: a client that already has the whole file gets an
    // empty body instead of 416.
    if (from > size) {
        a.status = 416;
        a.note = "bytes beyond the file's " + std::to_string(size);
        return a;
    }
    a.file = *file;
    a.offset = from;
    a.length = size - from;
    a.contentType = "application/octet-stream";
    return a;
}

void PublisherServer::DropConnection(const httplib::Request& req) const {
    // The request's socket is the one whose peer is the client's address and
    // port; shutting it down ends the connection before any byte of an answer.
    // The descriptor stays open until the server's own close, so it cannot be
    // reused for another connection meanwhile.
    QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because Qt otherwise leaves out entries that are not regular files,
    // and sockets are among those.
    for (const QString& entry : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok) continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof(peer);
        // Fails for files, pipes and listening sockets, which skips every descriptor without a
        // connected peer.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        // Stays -1 for other address families, which matches no client port. The socket address
        // holds the port in network byte order, hence ntohs.
        int port = -1;
        if (peer.ss_family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
        if (port == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

// Takes one of three ways: a body set at once, a stream with a known length, or a chunked stream.
// Files and answers with a cut, a rate or chunking are streamed; the rest is set directly.
void PublisherServer::Send(const Answer& a, const FaultAction& fault, httplib::Response& res) {
    res.status = a.status;
    for (const auto& h : a.headers)
        res.set_header(h.first.c_str(), h.second);
    const bool shaped = fault.cut >= 0 || fault.rate > 0 || fault.chunked;
    if ((a.file.isEmpty() || a.length == 0) && !shaped) {
        // An empty error or redirect gets no content and so no content type; an empty success
        // still gets both.
        if (!a.body.empty() || a.status < 300) res.set_content(a.body, a.contentType.c_str());
        return;
    }

    // Serve the body in chunks: from memory or from the file, paced by the rate and closed
    // after `cut` bytes.
    struct Source {
        std::string body;
        QFile file;
        int64_t offset = 0;
    };
    // The library calls the provider after Send has returned, so the source must live on its own.
    // It is shared because the callback has to be copyable and a QFile is not.
    auto src = std::make_shared<Source>();
    src->body = a.body;
    src->offset = a.offset;
    int64_t length = static_cast<int64_t>(a.body.size());
    if (!a.file.isEmpty()) {
        src->file.setFileName(a.file);
        if (!src->file.open(QIODevice::ReadOnly)) {
            res.status = 500;
            return;
        }
        length = a.length;
    }
    const int64_t cut = fault.cut;
    const int64_t rate = fault.rate;
    // 20 slices a second keep a slow rate smooth without many wake-ups.
    const int64_t slice = rate > 0 ? std::max<int64_t>(1, rate / 20) : 64 * 1024;
    // Sends one slice per call. `offset` counts from the start of the body, not of the file, and
    // `left` is what remains of the announced length. Returning false makes the library end the
    // connection.
    auto produce = [this, src, cut, rate, slice](size_t offset, size_t left, httplib::DataSink& sink) {
        if (m_stopping) return false;
        int64_t n = std::min<int64_t>(slice, static_cast<int64_t>(left));
        // With a cut at 100000 and no rate, the calls send 65536, then 34464, then reach n = 0 and
        // break off. A cut at or beyond the body's length never takes effect, as the body is
        // complete first.
        if (cut >= 0) n = std::min<int64_t>(n, cut - static_cast<int64_t>(offset));
        if (n <= 0) {
            // The cut. Closing at once can reach a client before it has even read the
            // answer's head, and such a client may take it for a stale connection and
            // silently send again; a pause first makes it a plain broken transfer.
            Wait(300);
            return false;
        }
        std::string chunk;
        if (src->file.isOpen()) {
            // The range's start in the file is added to the position in the body.
            if (!src->file.seek(src->offset + static_cast<int64_t>(offset))) return false;
            chunk = src->file.read(n).toStdString();
            // Ends the transfer if the file has become shorter since its size was taken; without
            // this the call would be repeated with no progress.
            if (chunk.empty()) return false;
        } else {
            chunk = src->body.substr(offset, static_cast<size_t>(n));
        }
        if (!sink.write(chunk.data(), chunk.size())) return false;
        // The pause matches the bytes really sent, so a short last slice waits less: 20 bytes at a
        // rate of 1000 take 20 ms.
        if (rate > 0 && !Wait(static_cast<int>(chunk.size() * 1000 / rate))) return false;
        return true;
    };
    if (!fault.chunked) {
        // The full length is announced even when a cut is planned; that is how the client can tell
        // the body is incomplete.
        res.set_content_provider(static_cast<size_t>(length), a.contentType.c_str(), produce);
        return;
    }
    // No length announced: the client learns where the body ends from the last chunk.
    res.set_chunked_content_provider(
        a.contentType.c_str(), [produce, length](size_t offset, httplib::DataSink& sink) {
            // This kind of provider is not told a total, so the captured length decides when to
            // send the closing chunk. A cut returns false before that, and the missing closing
            // chunk shows the break.
            if (static_cast<int64_t>(offset) >= length) {
                sink.done();
                return true;
            }
            return produce(offset, static_cast<size_t>(length - static_cast<int64_t>(offset)), sink);
        });
}

// The callback gets this object as a plain pointer and reads m_other at each handshake, so this
// object and `other` must live as long as `svr` accepts connections.
void PublisherServer::InstallUntrusted(httplib::SSLServer& svr, SSL_CTX* other) {
    m_other = other;
    SSL_CTX_set_tlsext_servername_callback(svr.ssl_context(), &PublisherServer::ServerName);
    SSL_CTX_set_tlsext_servername_arg(svr.ssl_context(), this);
}

// Static because OpenSSL takes a C function pointer; the object comes back through `arg`. It runs
// before any HTTP request exists, so the host is known only by the name in the handshake.
int PublisherServer::ServerName(SSL* ssl, int*, void* arg) {
    auto* self = static_cast<PublisherServer*>(arg);
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    // A client that names no host, for instance one connecting by IP address, keeps the normal
    // certificate.
    if (!name || !self->m_other) return SSL_TLSEXT_ERR_OK;
    const std::string label = self->Label(Lower(name));
    if (label.empty() || !self->m_plan.Untrusted(label)) return SSL_TLSEXT_ERR_OK;
    // The handshake goes on with the look-alike certificate; a client that accepts it
    // sends its request next, which the log then shows under this label.
    SSL_set_SSL_CTX(ssl, self->m_other);
    // A client that rejects the certificate never sends a request, so this entry is the only trace
    // of its attempt.
    self->m_log.Request(QJsonObject{{"time", QDateTime::currentMSecsSinceEpoch()},
                                    {"scheme", "https"},
                                    {"host", QString::fromLatin1(name)},
                                    {"handshake", "untrusted"},
                                    {"server", QString::fromStdString(label)}});
    self->m_log.Diag("https handshake " + std::string(name) + " with the untrusted certificate");
    return SSL_TLSEXT_ERR_OK;
}

// Routes for the test itself, which go past Handle: they are neither counted nor matched against
// the plan, nor entered as requests in the log.
void PublisherServer::InstallControl(httplib::Server& svr) {
    svr.Get("/ping",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
    svr.Get("/faults", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_plan.Json().toStdString(), "application/json");
    });
    // Loading restarts the request numbers, so a test posts its plan before the requests that the
    // rules count. A refused plan answers 400 with the reason, and the previous one stays in
    // force.
    svr.Post("/faults", [this](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!m_plan.Load(QByteArray::fromStdString(req.body), why)) {
            res.status = 400;
            res.set_content(why + "\n", "text/plain");
            return;
        }
        m_log.Diag("fault plan " + m_plan.Json().toStdString());
        res.set_content("ok\n", "text/plain");
    });
    // Clears the plan and the log only; stored uploads, user records and failed attempts stay in
    // the publisher folder.
    svr.Post("/reset", [this](const httplib::Request&, httplib::Response& res) {
        m_plan.Clear();
        m_log.Clear();
        m_log.Diag("reset");
        res.set_content("ok\n", "text/plain");
    });
    svr.Get("/log", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_log.Requests().toStdString(), "application/x-ndjson");
    });
}
