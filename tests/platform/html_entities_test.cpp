#include "platform/html_entities.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <string>

namespace {

// Our table and libxml2's name the same characters: every name of ours is known there with
// the same character, and every character libxml2 has a name for is in ours.
TEST(HtmlEntitiesTest, TheTableIsLibxml2s) {
  std::size_t libxmlNames = 0;
  for (char32_t c = 1; c < 0x110000; ++c) {
    const htmlEntityDesc* entity = htmlEntityValueLookup(static_cast<unsigned int>(c));
    if (!entity) continue;
    ++libxmlNames;
    EXPECT_EQ(platform::HtmlEntityCharacter(reinterpret_cast<const char*>(entity->name)), c) << entity->name;
  }
  EXPECT_EQ(platform::HtmlEntityCount(), libxmlNames);
  for (std::size_t i = 0; i < platform::HtmlEntityCount(); ++i) {
    const auto [name, character] = platform::HtmlEntityAt(i);
    const std::string key(name);
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(key.c_str()));
    ASSERT_NE(entity, nullptr) << key;
    EXPECT_EQ(entity->value, static_cast<unsigned int>(character)) << key;
  }
}

TEST(HtmlEntitiesTest, NamesAreExactAndWhole) {
  EXPECT_EQ(platform::HtmlEntityCharacter("eacute"), U'\u00E9');
  EXPECT_EQ(platform::HtmlEntityCharacter("Eacute"), U'\u00C9');
  for (const char* unknown : {"", "EACUTE", "eacut", "eacutes", "amp;", "zzzz"})
    EXPECT_EQ(platform::HtmlEntityCharacter(unknown), 0u) << unknown;
}

}  // namespace
