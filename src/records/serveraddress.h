#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A shared record server, as written by the technician:
//   postgresql://user:password@host:port/dbname?sslmode=require&...
// The scheme may be postgres:// as well, in any letter case; the host may
// be a name, an IPv4 address, an IPv6 address in brackets, or a socket
// folder written %2Fpath (or given as ?host=/path).
struct ServerAddress
{
    QString host; // empty: the local socket
    int port = -1; // -1: the default, 5432
    QString user, password, database;
    // libpq's connection options other than the above, in the address's
    // order after the program's own bounds (which an address may override).
    QList<QPair<QString, QString>> options;

    // host/dbname, for messages.
    QString shown() const;
    // The options as QPSQL takes them: key='value' joined by ';'.
    QString connectOptions() const;
};

// Whether the text names a server rather than a records file.
bool isServerAddress(const QString &text);

// The address in the text; false with a sentence naming what is wrong.
bool parseServerAddress(const QString &text, ServerAddress *address, QString *error);

// How long the program waits for the server, at most: the connection
// (per address a name resolves to), a statement, another copy's lock, and
// a link that went silent (keepalives and unacknowledged data).
namespace ServerWaits {
inline constexpr int ConnectS = 4;
inline constexpr int StatementMs = 5000;
inline constexpr int LockMs = 4000;
inline constexpr int SilentLinkMs = 5000;
} // namespace ServerWaits
