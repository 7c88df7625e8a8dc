// Files that are read to be written back (the settings layers, data storage, XML documents)
// and a link that another user planted in their place, aimed at a file that only we can read:
// nothing of that file reaches a file written there. Files that are only read (the default
// layer) are read as ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/data_storage.h"
#include "foundation/settings.h"
#include "foundation/xml_document.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "support/file_modes.h"
#include "support/planted_links.h"
#include "support/privileges.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using testsupport::TempDir;

// One kind of layer file: its extension, a file of ours holding a password, a default layer.
struct FileForm {
  const char* name;
  TeSettingsStorageType settingsType;
  TeDataStorageType storageType;
  const char* extension;
  const char* secret;
  const char* defaults;
};

const FileForm kForms[] = {
    {"XML", stXML, dstXML, ".xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
     "<ZUVSettings><Account><Password>Tr0ub4dor</Password></Account></ZUVSettings>\r\n",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
     "<ZUVSettings><Quote><Premium>100</Premium></Quote></ZUVSettings>\r\n"},
    {"INI", stINI, dstINI, ".ini", "[Account]\r\nPassword=Tr0ub4dor\r\n",
     "[Quote]\r\nPremium=100\r\n"},
};

// A rater folder that anyone may add to (sticky, as a shared folder is), a file of ours that
// only we can read, and the links another user planted there.
class PlantedLinksInARaterFolder : public ::testing::Test {
 protected:
  PlantedLinksInARaterFolder() : data_("XDG_DATA_HOME", dir_.Path("data").c_str()) {}
  void SetUp() override {
    ZUV_SKIP_UNLESS_ROOT("makes links of another user");
    testsupport::MakeSharedFolder(dir_.Path("rater"));
  }
  std::string Secret(const FileForm& form) const {
    const std::string secret = dir_.Write(std::string("own/secret") + form.extension, form.secret);
    EXPECT_EQ(chmod(secret.c_str(), 0600), 0);
    return secret;
  }
  std::string Plant(const std::string& name, const std::string& target) const {
    const std::string link = dir_.Path("rater/" + name);
    testsupport::PlantLink(target, link);
    return link;
  }
  static bool IsLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }
  static bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  TempDir dir_;
  testsupport::ScopedEnv data_;
};

// The application layer is the settings' own to write: a link in its place reads as no file,
// so the layer starts fresh and is written as a file of ours.
TEST_F(PlantedLinksInARaterFolder, AnApplicationLayerLinkReadsAsNoLayer) {
  testsupport::ScopedUmask mask(022);
  for (const FileForm& form : kForms) {
    SCOPED_TRACE(form.name);
    TempDir rater;  // the layers' folder for this form
    ASSERT_EQ(chmod(rater.Path().c_str(), 01777), 0);
    const std::string secret = Secret(form);
    rater.Write(std::string("Tessarad") + form.extension, form.defaults);
    const std::string layer = rater.Path(std::string("Tessaraa") + form.extension);
    testsupport::PlantLink(secret, layer);

    TSettingsObj settings;
    settings.SetStorageType(form.settingsType);
    settings.SetSettingsLevel({ssDefault, ssApplication});
    settings.SetFileNameBase(rater.Path("Tessaract.exe"));
    EXPECT_EQ(settings.ReadString("Account", "Password"), "");
    EXPECT_EQ(settings.ReadString("Quote", "Premium"), "100");
    settings.WriteString("Quote", "Premium", "120", ssApplication);
    settings.UpdateFile();

    EXPECT_FALSE(IsLink(layer));
    EXPECT_EQ(testsupport::ModeOf(layer), 0644u);
    const std::string written = rater.Read(std::string("Tessaraa") + form.extension);
    EXPECT_FALSE(Holds(written, "Tr0ub4dor")) << written;
    EXPECT_TRUE(Holds(written, "120")) << written;
    EXPECT_EQ(dir_.Read(std::string("own/secret") + form.extension), form.secret);
    EXPECT_EQ(testsupport::ModeOf(secret), 0600u);
  }
}

// The default layer is never written: a link there is read as any file is.
TEST_F(PlantedLinksInARaterFolder, ADefaultLayerLinkIsOnlyRead) {
  for (const FileForm& form : kForms) {
    SCOPED_TRACE(form.name);
    TempDir rater;
    const std::string defaults =
        dir_.Write(std::string("own/defaults") + form.extension, form.defaults);
    const std::string layer = rater.Path(std::string("Tessarad") + form.extension);
    ASSERT_EQ(symlink(defaults.c_str(), layer.c_str()), 0);
    TSettingsObj settings;
    settings.SetStorageType(form.settingsType);
    settings.SetSettingsLevel({ssDefault});
    settings.SetFileNameBase(rater.Path("Tessaract.exe"));
    EXPECT_EQ(settings.ReadString("Quote", "Premium"), "100");
  }
}

// A storage opened on such a link reads what it finds, but never writes it back there.
TEST_F(PlantedLinksInARaterFolder, AStorageDoesNotWriteBackWhatCameThroughTheLink) {
  for (const FileForm& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::string secret = Secret(form);
    const std::string link = Plant(std::string("exchange") + form.extension, secret);
    TzuvDataStorage storage;
    storage.SetStorageType(form.storageType);
    storage.SetStorageName(link);
    EXPECT_EQ(storage.ReadData("Account", "Password"), "Tr0ub4dor");
    storage.WriteData("Quote", "Premium", "120");
    try {
      storage.Flush();
      ADD_FAILURE() << "written back";
    } catch (const platform::FileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + link + "\". ", 0), 0u)
          << e.what();
    }
    EXPECT_TRUE(IsLink(link));
    EXPECT_EQ(dir_.Read(std::string("own/secret") + form.extension), form.secret);
    EXPECT_EQ(testsupport::ModeOf(secret), 0600u);
  }
}

TEST_F(PlantedLinksInARaterFolder, AnXmlDocumentIsNotSavedBackThroughTheLink) {
  const std::string secret = Secret(kForms[0]);
  const std::string link = Plant("exchange.xml", secret);
  TzuvXMLDocument doc;
  doc.SetSaveRetryDelayMs(1);
  doc.LoadFile(link);
  EXPECT_EQ(doc.ReadField("Account/Password"), "Tr0ub4dor");
  EXPECT_THROW(doc.SaveFile(), platform::FileError);
  EXPECT_THROW(doc.SaveFile(dir_.Path("rater/EXCHANGE.XML")), platform::FileError);
  EXPECT_TRUE(IsLink(link));
  EXPECT_EQ(dir_.Read("own/secret.xml"), kForms[0].secret);
  // Saved elsewhere, it is a copy the script asked for.
  doc.SaveFile(dir_.Path("own/copy.xml"));
  EXPECT_TRUE(Holds(dir_.Read("own/copy.xml"), "Tr0ub4dor"));
}

}  // namespace
}  // namespace zuv
