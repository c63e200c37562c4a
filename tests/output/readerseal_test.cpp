// The picture reader program held to its application: only the one beside it is run, it ends when
// the application ends however it ends, a question it refuses is answered with the reason, and
// nothing it declares is taken before it is checked; and no picture is read larger than its use.
#include "output_fixture.h"
#include "crafted_files.h"
#include "output/docx.h"
#include "output/imagefile.h"
#include "output/pdfout.h"
#include "output/picturereader.h"
#include "output/picturereader_wire.h"
#include "output/printlogo.h"
#include "output/richtext.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace readerseal {

// The application's reader is the one beside it, and nowhere else: a copy of the application
// moved alone into another folder runs no reader of the build's. Only a test names another
// (setProgram).
TEST(ReaderSeal, TheReaderIsLookedForBesideTheApplicationOnly) {
    OutFixture::app();
    EXPECT_EQ(PictureReader::folders().join('\n').toStdString(), QCoreApplication::applicationDirPath().toStdString());
    EXPECT_EQ(PictureReader::findIn(PictureReader::folders()).toStdString(),
              (QCoreApplication::applicationDirPath() + "/" + PictureReader::programName).toStdString());
}

}  // namespace readerseal
