// Names in GLIMBER.CFG that make two files of the installation one, and bulletins whose links
// lead nowhere: the run refuses them before it writes anything, and --check lists the same line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

// Both table tests have one shape: a row changes the record or the directory, and
// expectRefusedAndListed compares both reports with the line the row builds. The expected lines
// hold absolute paths of the scratch installation, so each row computes its line from the fixture.
class NameClash : public test::GlimberFixture {
 public:
  std::string at(const std::string& name) const { return (dir.path() / name).string(); }

  // The run fails with `says` as its one line and changes nothing; --check lists that line.
  void expectRefusedAndListed(const std::string& says) {
    // The snapshot is taken after the row's own set-up, so links made by the row belong to the
    // starting state and only what glimber does can upset the later comparisons.
    const auto before = snapshot();
    const auto run = glimber({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "glimber: " + says + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(), before);
    const auto check = glimber({"--check"});
    EXPECT_EQ(check.status, 1);
    // --check writes to standard output without the "glimber: " prefix and may list other lines
    // too, hence a search. The line end is part of it, so a longer line with the same beginning
    // does not pass.
    EXPECT_NE(check.out.find(says + "\n"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("ready"), std::string::npos) << check.out;
    EXPECT_EQ(snapshot(), before);
  }
};

TEST_F(NameClash, TwoFilesOfTheInstallationThatAreOneAreRefusedBothWays) {
  struct Case {
    const char* name;
    std::function<void(ConfigRecord&, const std::filesystem::path& dir)> change;
    std::function<std::string(const NameClash&)> says;
  };
  // The hint follows the file named first in the line: rows that begin with the colour bulletin
  // end in fix1, with the mono bulletin in fix2, and with the database in fix4, whatever the
  // second file is.
  const std::string fix1 = ": give it another name with command 1 of glimcfg";
  const std::string fix2 = ": give it another name with command 2 of glimcfg";
  const std::string fix4 = ": give it another name with command 4 of glimcfg";
  const std::vector<Case> cases = {
      // The fuzz input that found it: the colour file over the database, in another case.
      {"colour BLT.ANS over database blt.ans",
       [](ConfigRecord& r, const std::filesystem::path&) {
         r.colorOutputFile = "BLT.ANS";
         r.databaseFile = "blt.ans";
       },
       [&](const NameClash& t) {
         // Both paths come out in the database's spelling, blt.ans, although the record spells the
         // bulletin BLT.ANS. The next row swaps the spellings, so printing one fixed case cannot
         // satisfy both.
         return "the colour bulletin " + t.at("blt.ans") + " is the same file as the database " +
                t.at("blt.ans") + fix1;
       }},
      {"colour blt.ans over database BLT.ANS",
       [](ConfigRecord& r, const std::filesystem::path&) {
         r.colorOutputFile = "blt.ans";
         r.databaseFile = "BLT.ANS";
       },
       [&](const NameClash& t) {
         return "the colour bulletin " + t.at("BLT.ANS") + " is the same file as the database " +
                t.at("BLT.ANS") + fix1;
       }},
      {"database named as the mono bulletin",
       [](ConfigRecord& r, const std::filesystem::path&) { r.databaseFile = "Blt.Txt"; },
       [&](const NameClash& t) {
         return "the mono bulletin " + t.at("Blt.Txt") + " is the same file as the database " +
                t.at("Blt.Txt") + fix2;
       }},
      {"mono bulletin named GLIMBER.CFG",
       [](ConfigRecord& r, const std::filesystem::path&) { r.monoOutputFile = "glimber.cfg"; },
       [&](const NameClash& t) {
         return "the mono bulletin " + t.at("GLIMBER.CFG") + " is the same file as GLIMBER.CFG " +
                t.at("GLIMBER.CFG") + fix2;
       }},
      {"colour file named as the mono file's temporary file",
       [](ConfigRecord& r, const std::filesystem::path&) { r.colorOutputFile = ".BLT.TXT.new"; },
       [&](const NameClash& t) {
         // No two configured names are equal here: the colour name equals "." + BLT.TXT + ".new",
         // the mono bulletin's temporary name, so derived names have to be compared as well.
         return "the colour bulletin " + t.at(".BLT.TXT.new") +
                " is the temporary file of the mono bulletin " + t.at("BLT.TXT") + fix1;
       }},
      {"database named as GLIMBER.CFG's temporary file",
       [](ConfigRecord& r, const std::filesystem::path&) { r.databaseFile = ".GLIMBER.CFG.new"; },
       [&](const NameClash& t) {
         return "the database " + t.at(".GLIMBER.CFG.new") +
                " is the temporary file of GLIMBER.CFG " + t.at("GLIMBER.CFG") + fix4;
       }},
      {"mono file named as an import stage of the database",
       [](ConfigRecord& r, const std::filesystem::path&) {
         // Six characters stand between the database name and the ending, as in the pattern, and
         // the rest differs from it only in case. The match is by form, with no import under way.
         r.monoOutputFile = ".glimber.dat.a1B2c3.STAGE";
       },
       [&](const NameClash& t) {
         return "the mono bulletin " + t.at(".glimber.dat.a1B2c3.STAGE") +
                " has the name of the stage of an import (.<database>.XXXXXX.stage)" + fix2;
       }},
      {"colour file named TEMP.DAT",
       [](ConfigRecord& r, const std::filesystem::path&) { r.colorOutputFile = "TEMP.DAT"; },
       [&](const NameClash& t) {
         return "the colour bulletin " + t.at("TEMP.DAT") + " is the same file as the work file " +
                t.at("TEMP.DAT") + fix1;
       }},
      {"database named as the undo backup",
       [](ConfigRecord& r, const std::filesystem::path&) { r.databaseFile = "undo2.dat"; },
       [&](const NameClash& t) {
         return "the database " + t.at("undo2.dat") +
                " has the name of an undo backup (UNDO2.DAT)" + fix4;
       }},
      {"mono bulletin named as the undo record",
       [](ConfigRecord& r, const std::filesystem::path&) { r.monoOutputFile = "GLIMBER.UND"; },
       [&](const NameClash& t) {
         return "the mono bulletin " + t.at("GLIMBER.UND") +
                " has the name of the undo record (GLIMBER.UND)" + fix2;
       }},
      {"colour bulletin named as a recovery file of glimcfg",
       [](ConfigRecord& r, const std::filesystem::path&) { r.colorOutputFile = "glimcfg-12"; },
       [&](const NameClash& t) {
         return "the colour bulletin " + t.at("glimcfg-12") +
                " has the name of a recovery file of glimcfg (GLIMCFG-<number>)" + fix1;
       }},
      {"colour bulletin named as an import's stage",
       [](ConfigRecord& r, const std::filesystem::path&) {
         r.colorOutputFile = ".GLIMBER.DAT.x1Y2z3.stage";
       },
       [&](const NameClash& t) {
         return "the colour bulletin " + t.at(".GLIMBER.DAT.x1Y2z3.stage") +
                " has the name of the stage of an import (.<database>.XXXXXX.stage)" + fix1;
       }},
      {"destination through a link to the installation",
       [](ConfigRecord& r, const std::filesystem::path& d) {
         // The link gen leads back to the installation, so gen/GLIMBER.DAT and GLIMBER.DAT are one
         // file under two path texts. Comparing the texts would miss it; the expected line keeps
         // gen/ in the bulletin's path.
         std::filesystem::create_directory_symlink(d, d / "gen");
         r.destinationPath = (d / "gen").string() + "/";
         r.monoOutputFile = r.databaseFile;
       },
       [&](const NameClash& t) {
         return "the mono bulletin " + t.at("gen/GLIMBER.DAT") +
                " is the same file as the database " + t.at("GLIMBER.DAT") + fix2;
       }},
      {"destination through the drive mapping",
       [](ConfigRecord& r, const std::filesystem::path& d) {
         ::setenv("GLM_DRIVE_D", d.c_str(), 1);
         r.destinationPath = "d:\\";
         r.colorOutputFile = "glimber.dat";
       },
       [&](const NameClash& t) {
         return "the colour bulletin " + t.at("GLIMBER.DAT") +
                " is the same file as the database " + t.at("GLIMBER.DAT") + fix1;
       }},
      {"mono bulletin a link to the colour bulletin, not there yet",
       [](ConfigRecord&, const std::filesystem::path& d) {
         // The relative target BLT.ANS does not exist at this point, so there is no file whose
         // identity could be compared; the clash shows only by following the link to the name it
         // gives.
         std::filesystem::create_symlink("BLT.ANS", d / "BLT.TXT");
       },
       [&](const NameClash& t) {
         return "the colour bulletin " + t.at("BLT.ANS") +
                " is the same file as the mono bulletin " + t.at("BLT.TXT") + fix1;
       }},
      {"colour bulletin a hard link to the database",
       [](ConfigRecord&, const std::filesystem::path& d) {
         // A hard link needs an existing target, which is why the loop installs once before it
         // calls change. There is no link text to follow here, so only the identity of the file
         // itself gives the clash away.
         std::filesystem::create_hard_link(d / "GLIMBER.DAT", d / "BLT.ANS");
       },
       [&](const NameClash& t) {
         return "the colour bulletin " + t.at("BLT.ANS") + " is the same file as the database " +
                t.at("GLIMBER.DAT") + fix1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One row sets GLM_DRIVE_D with setenv, which lasts for the whole process; a guard made anew
    // for each row keeps that mapping from reaching the others.
    test::ScopedEnv drive("GLM_DRIVE_D", std::nullopt);
    // remove_all deletes a symbolic link itself and does not follow it, so the gen link back to
    // this same directory goes like a plain file.
    for (const std::string& name : dir.names()) std::filesystem::remove_all(dir.path() / name);
    install(test::residentRecord(), test::threeLineMessages(3));
    ConfigRecord r = test::residentRecord();
    c.change(r, dir.path());
    install(r, test::threeLineMessages(3));
    expectRefusedAndListed(c.says(*this));
  }
}

TEST_F(NameClash, BulletinLinksThatLeadNowhereAreRefusedAndListed) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> link;
    std::function<std::string(const NameClash&)> says;
  };
  const std::vector<Case> cases = {
      {"a dangling link into a missing directory",
       [](const std::filesystem::path& d) {
         std::filesystem::create_symlink(d / "missing" / "blt.ans", d / "BLT.ANS");
       },
       [](const NameClash& t) {
         return "the bulletin " + t.at("BLT.ANS") + " is a link to " + t.at("missing/blt.ans") +
                ", in a directory that does not exist";
       }},
      {"a loop of links",
       [](const std::filesystem::path& d) {
         std::filesystem::create_symlink("BLT.LNK", d / "BLT.ANS");
         std::filesystem::create_symlink("BLT.ANS", d / "BLT.LNK");
       },
       [](const NameClash& t) {
         return "the links of the bulletin " + t.at("BLT.ANS") +
                " do not end at a file: access error (error 75)";
       }},
      {"a link to a directory",
       [](const std::filesystem::path& d) {
         // The expected line names sub, where the link ends, and not the bulletin's own name
         // BLT.TXT.
         std::filesystem::create_directory(d / "sub");
         std::filesystem::create_symlink("sub", d / "BLT.TXT");
       },
       [](const NameClash& t) { return "the bulletin " + t.at("sub") + " is not a file"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir.names()) std::filesystem::remove_all(dir.path() / name);
    install(test::residentRecord(), test::threeLineMessages(3));
    c.link(dir.path());
    expectRefusedAndListed(c.says(*this));
  }
  // A name the host takes, but not with the temporary file's ".<name>.new" around it.
  ConfigRecord r = test::residentRecord();
  // The 252 letters fit the usual limit of 255 bytes for a name, but the leading dot and ".new"
  // add 5, and 257 does not. The last row's BLT.TXT link is still there and plays no part, since
  // the record now names another mono file.
  r.monoOutputFile = std::string(252, 'M');
  install(r, test::threeLineMessages(3));
  expectRefusedAndListed("the bulletin " + at(r.monoOutputFile) +
                         " cannot be replaced: its name is too long, access error (error 75)");
}

// Each finding of --check stands on its own: a clash does not hide the rest.
TEST_F(NameClash, CheckListsAClashBesideTheOtherProblems) {
  ConfigRecord r = test::residentRecord();
  r.colorOutputFile = "GLIMBER.DAT";
  // The value 9 breaks the 0-6 range and has nothing to do with file names, so a check that
  // stopped at the clash would leave its line out.
  r.leadingBlankLines = 9;
  install(r, test::threeLineMessages(3));
  const auto check = glimber({"--check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("is the same file as the database"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("the leading blank lines 9 are outside 0-6"), std::string::npos);
}

}  // namespace
}  // namespace glim
