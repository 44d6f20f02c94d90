// A killed demo creation leaves its build folder beside the demo; the next creation removes
// such leftovers, and nothing else: not a build still running, not a link, not a folder that
// holds anything but a demo's files, not a name of another pattern. (SQLite only: on
// PostgreSQL a demo is one transaction and leaves no folder.)
#include "hostdb/HostDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

TEST(DemoLeftoversTest, ANewDemoRemovesTheBuildFoldersOfKilledCreationsOnly) {
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QDir p(parent.path());
    const QString killed = u".demo.new-AbC123"_s;      // a killed build: demo files only
    const QString killedEmpty = u".demo.new-Zz9999"_s; // killed before it wrote anything
    const QString running = u".demo.new-Run001"_s;     // a build still running (locked)
    const QString foreign = u".demo.new-Frg001"_s;     // holds a file no build writes
    const QString link = u".demo.new-Lnk001"_s;        // a link to a folder elsewhere
    const QString otherName = u".demo.new-abc"_s;      // not our pattern
    const QString otherDemo = u".other.new-AbC123"_s;  // another demo's build
    for (const QString& d : {killed, killedEmpty, running, foreign, otherName, otherDemo})
        ASSERT_TRUE(p.mkdir(d));
    for (const QString& d : {killed, otherName, otherDemo}) {
        touch(p.filePath(d + u"/main.db"_s));
        touch(p.filePath(d + u"/velta_fin.db-journal"_s));
    }
    touch(p.filePath(foreign + u"/notes.txt"_s));
    QTemporaryDir elsewhere;
    touch(elsewhere.filePath(u"main.db"_s));
    ASSERT_TRUE(QFile::link(elsewhere.path(), p.filePath(link)));
    const int lock = ::open(QFile::encodeName(p.filePath(running)).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    hostdb::Location where;
    where.sqliteDir = p.filePath(u"demo"_s);
    hostdb::buildDemo(where, hostdb::DemoOptions{});
    ::close(lock);

    EXPECT_FALSE(p.exists(killed));
    EXPECT_FALSE(p.exists(killedEmpty));
    for (const QString& kept : {running, foreign, otherName, otherDemo})
        EXPECT_TRUE(p.exists(kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(p.filePath(link)).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(u"main.db"_s))) << "a link's target is not ours";
    const QStringList builds = p.entryList({u".demo.new-*"_s}, QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(builds.size(), 4) << builds.join(u' ').toStdString()
                                << ": this build left no folder of its own";
}

} // namespace
