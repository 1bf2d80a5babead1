#pragma once
// Misbehaviour that a test asks for before it runs: per host and request number a status,
// a cut connection, a slow rate, no answer at all, a captive portal's page or the whole
// file whatever range was asked, an answer that starts at another byte, a body without a
// length; plus overrides of the course stamp, the version answer and
// the exam waits, and the hosts that present an untrusted certificate. See README.md for the
// JSON form.
//
// Called from every connection thread; all members are guarded by m_lock.

#include <QByteArray>
#include <QJsonObject>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What to do with one request. A default action answers normally.
struct FaultAction {
    int status = 0;       // answer this status with an empty body instead of the real answer
    int64_t cut = -1;     // close the connection after this many body bytes
    int64_t rate = 0;     // body bytes per second; 0 is unlimited
    int hangMs = 0;       // hold the request this long before answering
    bool hasBody = false; // answer this body (status, or 200) instead of the real answer
    std::string body;     // the body, already repeated "repeat" times
    bool drop = false;    // close the connection without any answer (not even a status line)
    bool portal = false;  // answer like a captive portal: 200 with an HTML sign-in page
    bool whole = false;   // a content server that ignores "bytes": 200 with the whole file
    int64_t from = -1;    // a content answer that starts at this byte, with the asked length
    bool chunked = false; // the body goes out chunked, without a length
    std::string name;     // the rule as written, for the logs

    bool Any() const {
        return status || cut >= 0 || rate > 0 || hangMs > 0 || hasBody || drop || portal || whole ||
               from >= 0 || chunked;
    }
};

// What a rule is matched against.
struct RequestFacts {
    std::string label;  // "app" or "dl<N>"
    int number = 0;     // this host's request number, from 1
    std::string scheme; // "http" or "https"
    std::string path;
    int kind = -1; // envelope kind of an application-server POST
};

class FaultPlan {
public:
    // Replaces the whole plan and restarts the request numbers. An unreadable plan keeps
    // the old one and says why.
    bool Load(const QByteArray& json, std::string& why);
    void Clear();

    // Counts a request to the host `label` and returns its number, from 1.
    int Count(const std::string& label);
    FaultAction Match(const RequestFacts& facts) const;

    std::optional<int64_t> Sec() const;
    std::optional<std::string> Version() const;
    // The start check's "x-wait" header for the exam: a number, or a text sent as it stands.
    std::optional<std::string> XWait(const std::string& examHex) const;
    // The host ("dl<N>" or "app") presents the certificate that the clients do not trust.
    bool Untrusted(const std::string& label) const;
    QByteArray Json() const;

private:
    struct Rule {
        std::string host = "*";    // "app", "dl<N>", "dl*" or "*"
        std::vector<int> requests; // empty: every request
        std::string scheme;        // empty: both
        std::string path;          // prefix; empty: any
        int kind = -1;             // -1: any
        FaultAction action;
    };
    static bool ParseRule(const QJsonObject& o, Rule& rule, std::string& why);

    mutable std::mutex m_lock;
    QJsonObject m_json;                  // guarded by m_lock
    std::vector<Rule> m_rules;           // guarded by m_lock
    std::map<std::string, int> m_counts; // guarded by m_lock
};
