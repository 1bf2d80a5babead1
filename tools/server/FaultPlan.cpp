/*
 * Turns a JSON plan into rules and answers, for each request, which fault it should meet. Load
 * builds the new rules aside and swaps them in at the end, so a refused plan leaves the current
 * one in force. Match then returns the action of the first rule that fits, which makes the order
 * of rules in the plan matter. The other settings are not parsed ahead but looked up in the stored
 * JSON at each call. One mutex guards the JSON, the rules and the counts.
 */
#include "FaultPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

// Works only on its arguments, so it needs no lock. Unknown keys are refused, since a misspelt
// condition would otherwise be ignored and the rule would match more than intended. On false the
// rule may be half filled, and Load drops it.
bool FaultPlan::ParseRule(const QJsonObject& o, Rule& rule, std::string& why) {
    static const QStringList known = {"host",   "request", "scheme", "path",   "kind",   "status",
                                      "cut",    "rate",    "hang",   "body",   "repeat", "drop",
                                      "portal", "whole",   "from",   "chunked"};
    for (const QString& key : o.keys())
        if (!known.contains(key)) {
            why = "unknown rule key \"" + key.toStdString() + "\"";
            return false;
        }
    // Conditions left out match everything: the host becomes "*", the request list and the texts
    // stay empty, and the kind becomes -1.
    rule.host = o.value("host").toString("*").toStdString();
    const QJsonValue req = o.value("request");
    if (req.isDouble()) {
        rule.requests.push_back(req.toInt());
    } else if (req.isArray()) {
        for (const QJsonValue& v : req.toArray())
            rule.requests.push_back(v.toInt());
    } else if (!req.isUndefined()) {
        why = "\"request\" must be a number or an array of numbers";
        return false;
    }
    rule.scheme = o.value("scheme").toString().toStdString();
    rule.path = o.value("path").toString().toStdString();
    rule.kind = o.value("kind").toInt(-1);
    FaultAction& a = rule.action;
    a.status = o.value("status").toInt(0);
    // -1 stands for "not given", which keeps 0 usable as a real value. Reading through a double
    // allows sizes beyond the range of int.
    a.cut = o.contains("cut") ? static_cast<int64_t>(o.value("cut").toDouble()) : -1;
    a.rate = static_cast<int64_t>(o.value("rate").toDouble());
    // "hang": true holds the request for two minutes, longer than any client here waits.
    const QJsonValue hang = o.value("hang");
    // Seconds become milliseconds: 1.5 gives 1500, and true gives 120000.
    a.hangMs = static_cast<int>(
        std::lround((hang.isBool() ? (hang.toBool() ? 120.0 : 0.0) : hang.toDouble()) * 1000));
    a.drop = o.value("drop").toBool(false);
    a.portal = o.value("portal").toBool(false);
    a.whole = o.value("whole").toBool(false);
    a.from = o.contains("from") ? static_cast<int64_t>(o.value("from").toDouble()) : -1;
    a.chunked = o.value("chunked").toBool(false);
    // "body" answers that text (status or 200) in place of the real answer; "repeat" sends it
    // that many times over, for answers far larger than any client expects.
    if (o.contains("body")) {
        const std::string body = o.value("body").toString().toStdString();
        const int64_t repeat = o.contains("repeat") ? static_cast<int64_t>(o.value("repeat").toDouble()) : 1;
        // The product is taken in double, because a huge repeat could overflow a 64-bit integer. A
        // 1 MiB body may be repeated 512 times but not 513.
        if (repeat < 1 ||
            static_cast<double>(repeat) * static_cast<double>(body.size()) > 512.0 * 1024 * 1024) {
            why = "\"repeat\" must be 1 or more and the body at most 512 MiB";
            return false;
        }
        // A flag of its own, so that an empty text still counts as a given body.
        a.hasBody = true;
        a.body.reserve(static_cast<size_t>(repeat) * body.size());
        for (int64_t i = 0; i < repeat; ++i)
            a.body += body;
    } else if (o.contains("repeat")) {
        why = "\"repeat\" needs \"body\"";
        return false;
    }
    // 0 means no status was given, so it skips the range check.
    if (a.status && (a.status < 100 || a.status > 999)) {
        why = "\"status\" must be 100 to 999";
        return false;
    }
    if (!a.Any()) {
        why = "a rule needs one of \"status\", \"cut\", \"rate\", \"hang\", \"body\", \"drop\", "
              "\"portal\", \"whole\", \"from\", \"chunked\"";
        return false;
    }
    // The rule's own JSON serves as its name. QJsonObject keeps keys sorted, so their order can
    // differ from the plan as written.
    a.name = QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    return true;
}

// Empty input counts as "{}" and so installs a plan without rules.
bool FaultPlan::Load(const QByteArray& json, std::string& why) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json.isEmpty() ? QByteArray("{}") : json, &err);
    if (!doc.isObject()) {
        why = "fault plan is not a JSON object: " + err.errorString().toStdString();
        return false;
    }
    const QJsonObject o = doc.object();
    static const QStringList known = {"rules", "sec", "version", "xwait", "untrusted"};
    for (const QString& key : o.keys())
        if (!known.contains(key)) {
            why = "unknown fault plan key \"" + key.toStdString() + "\"";
            return false;
        }
    if (!o.value("untrusted").isUndefined() && !o.value("untrusted").isArray()) {
        why = "\"untrusted\" must be an array of host names";
        return false;
    }
    std::vector<Rule> rules;
    for (const QJsonValue& v : o.value("rules").toArray()) {
        Rule rule;
        if (!v.isObject()) {
            why = "every rule must be an object";
            return false;
        }
        if (!ParseRule(v.toObject(), rule, why)) return false;
        rules.push_back(rule);
    }
    // The lock is taken only now, so requests are not held up while the plan is parsed. Counts
    // restart with the new plan, and its request numbers begin at 1 again.
    std::lock_guard<std::mutex> hold(m_lock);
    m_json = o;
    m_rules = std::move(rules);
    m_counts.clear();
    return true;
}

void FaultPlan::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_json = QJsonObject();
    m_rules.clear();
    m_counts.clear();
}

// A label not seen before starts at 0, so its first call returns 1.
int FaultPlan::Count(const std::string& label) {
    std::lock_guard<std::mutex> hold(m_lock);
    return ++m_counts[label];
}

// Returns a copy, which stays valid when another thread loads a new plan. Without a fitting rule
// it is a default FaultAction.
FaultAction FaultPlan::Match(const RequestFacts& f) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Rule& r : m_rules) {
        // "dl*" is the one prefix pattern, matching a label such as "dl1"; other names must be
        // equal.
        const bool hostOk =
            r.host == "*" || r.host == f.label || (r.host == "dl*" && f.label.compare(0, 2, "dl") == 0);
        if (!hostOk) continue;
        if (!r.requests.empty()) {
            bool hit = false;
            for (int n : r.requests)
                hit = hit || n == f.number;
            if (!hit) continue;
        }
        if (!r.scheme.empty() && r.scheme != f.scheme) continue;
        // A prefix test on plain text: "/a" fits "/a/b" and also "/ab".
        if (!r.path.empty() && f.path.compare(0, r.path.size(), r.path) != 0) continue;
        if (r.kind >= 0 && r.kind != f.kind) continue;
        return r.action;
    }
    return {};
}

// An empty result means the plan sets no value, which differs from a set 0.
std::optional<int64_t> FaultPlan::Sec() const {
    std::lock_guard<std::mutex> hold(m_lock);
    const QJsonValue v = m_json.value("sec");
    if (v.isDouble()) return static_cast<int64_t>(v.toDouble());
    if (v.isString()) return v.toString().toLongLong(); // for stamps beyond 2^53
    return std::nullopt;
}

std::optional<std::string> FaultPlan::Version() const {
    std::lock_guard<std::mutex> hold(m_lock);
    const QJsonValue v = m_json.value("version");
    if (v.isString()) return v.toString().toStdString();
    return std::nullopt;
}

// "xwait" is either one value for all exams or an object keyed by exam id in hex; an exam missing
// from that object gets no value. Numbers lose their fraction: 2.5 becomes "2".
std::optional<std::string> FaultPlan::XWait(const std::string& examHex) const {
    std::lock_guard<std::mutex> hold(m_lock);
    QJsonValue v = m_json.value("xwait");
    if (v.isObject()) v = v.toObject().value(QString::fromStdString(examHex));
    if (v.isDouble()) return std::to_string(static_cast<int64_t>(v.toDouble()));
    // Line breaks would end the header: they never reach it.
    if (v.isString()) return v.toString().remove('\r').remove('\n').toStdString();
    return std::nullopt;
}

// Host names work as in Match, except that "*" has no special meaning here.
bool FaultPlan::Untrusted(const std::string& label) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const QString host = QString::fromStdString(label);
    for (const QJsonValue& v : m_json.value("untrusted").toArray())
        if (v.toString() == host || (v.toString() == "dl*" && host.startsWith("dl"))) return true;
    return false;
}

// Gives the plan as loaded, or "{}" after Clear.
QByteArray FaultPlan::Json() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return QJsonDocument(m_json).toJson(QJsonDocument::Compact);
}
