#pragma once

#include "base/error.h"

#include <QString>

namespace posflash {

// Where the line's records live, in the parts libpq takes as its connection's keywords. Empty parts
// are left to libpq (its defaults, the service file, PGHOST and friends). No password means libpq's
// own look-up in ~/.pgpass or PGPASSFILE.
struct RecordsAddress {
    // libpq waits for ever without one; a line's server that is down must not hold a station.
    static constexpr int kDefaultConnectTimeoutS = 5;

    QString host;
    int port = -1; // -1: libpq's default
    QString user;
    QString database;
    QString password;
    QString sslmode;
    QString service;
    int connectTimeoutS = kDefaultConnectTimeoutS;

    // The address as it may be shown: never the password.
    QString shown() const;
};

// Reads the three forms libpq knows: a URI (postgresql://user[:password]@host[:port]/db?
// sslmode=…&connect_timeout=…&service=…, percent-encoding allowed), key=value pairs
// ("host=db1 dbname=line sslmode=require", single quotes around a value with spaces), or a
// bare service name of ~/.pg_service.conf. The error's text never holds the password.
Result<RecordsAddress> ParseRecordsAddress(const QString& text);

// The text with any password in it replaced by "****", for messages about a text that may not
// parse: the URI's user-info password and a password= parameter or pair.
QString RedactedRecordsAddress(const QString& text);

} // namespace posflash
