#include "records/records_address.h"

#include <gtest/gtest.h>

namespace posflash {
namespace {

// Empty host, user, database and password are libpq's to fill (service file, PGHOST, .pgpass).
TEST(RecordsAddress, ReadsLibpqsThreeFormsIntoTheDriversParts) {
    // options: sslmode=… or service=…, when given
    // clang-format off
    const struct { const char *text, *host; int port; const char *user, *database, *password, *options; } cases[] = {
        {"postgresql://station:s3cr%40t@db.line:5433/records?sslmode=require", "db.line", 5433, "station", "records", "s3cr@t", "sslmode=require"},
        {"postgres://station@10.0.0.5/line?connect_timeout=2", "10.0.0.5", -1, "station", "line", "", ""},
        {"postgresql://a:p@ss@[::1]:6000/db", "::1", 6000, "a", "db", "p@ss", ""},
        {"postgresql://%2Fvar%2Frun%2Fpostgresql/line", "/var/run/postgresql", -1, "", "line", "", ""},
        {"postgresql:///line?service=plant&user=qa", "", -1, "qa", "line", "", "service=plant"},
        {"host=db1 port=5432 dbname=line user=st password='a b\\'c' sslmode=verify-full", "db1", 5432, "st", "line", "a b'c", "sslmode=verify-full"},
        {"plant_records", "", -1, "", "", "", "service=plant_records"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<RecordsAddress> a = ParseRecordsAddress(QString::fromUtf8(c.text));
        ASSERT_TRUE(a) << a.error().text.toStdString();
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->user, c.user);
        EXPECT_EQ(a->database, c.database);
        EXPECT_EQ(a->password, c.password);
        EXPECT_EQ(a->connectTimeoutS, QString(c.text).contains("connect_timeout=2")
                                          ? 2
                                          : RecordsAddress::kDefaultConnectTimeoutS);
        EXPECT_EQ(!a->sslmode.isEmpty()   ? "sslmode=" + a->sslmode
                  : !a->service.isEmpty() ? "service=" + a->service
                                          : QString(),
                  c.options);
        EXPECT_FALSE(a->shown().contains(QString::fromUtf8(c.password).isEmpty()
                                             ? QString("\x01")
                                             : QString::fromUtf8(c.password)));
    }
}

TEST(RecordsAddress, RefusesWhatLibpqWouldMisreadAndNeverEchoesThePassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://u:hunter2@h/db?sslmode=sometimes", "has sslmode=sometimes"},
        {"postgresql://u:hunter2@h:99999/db", "has a port"},
        {"postgresql://u:hunter2@h/db?connect_timeout=0", "has a connect_timeout"},
        {"postgresql://u:hunter2@h1,h2/db", "names several hosts"},
        {"postgresql://u:hunter2@h/db?options=-c%20x", "has the parameter options"},
        {"postgresql://u:hunter2@h/d%zz", "has a broken %-escape"},
        {"host=h password='hunter2", "has a quote that is not closed"},
        {"host=h service=a;password=x password=hunter2", "has a service with"},
        {"not a service", "is no postgresql:// URI"},
        {"", "is empty"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        const Result<RecordsAddress> a = ParseRecordsAddress(QString::fromUtf8(text));
        ASSERT_FALSE(a);
        EXPECT_TRUE(a.error().text.contains(why)) << a.error().text.toStdString();
        EXPECT_FALSE(a.error().text.contains("hunter2")) << a.error().text.toStdString();
    }
}

TEST(RecordsAddress, RedactsEveryPlaceAPasswordCanBe) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://st:pw@h/db", "postgresql://st:****@h/db"},
        {"postgresql://st:p@w:x@h:1/db?sslmode=require", "postgresql://st:****@h:1/db?sslmode=require"},
        {"postgresql://st@h/db?password=pw&sslmode=require", "postgresql://st@h/db?password=****&sslmode=require"},
        {"postgresql://st:pw@h?dbname=x", "postgresql://st:****@h?dbname=x"},
        {"host=h password='p w\\'x' user=u", "host=h password=**** user=u"},
        {"host=h PASSWORD = pw user=u", "host=h PASSWORD = **** user=u"},
        {"postgresql://h:5432/db", "postgresql://h:5432/db"},
    };
    // clang-format on
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(RedactedRecordsAddress(QString::fromUtf8(text)), shown) << text;
}

} // namespace
} // namespace posflash
