/*
 * These tests pin how PlayerData turns the collection of habitats and dinosaurs into JSON text and
 * back, and how it keeps that text in PlayerPrefs under "dinoHabitats". Constructing a PlayerData
 * does the loading: it seeds an absent collection, or reads the stored one and moves what it can't
 * use to "dinoHabitats_unreadable". The store is therefore filled before the object is built, and
 * the results are read from both the object and the store. Reopening the store between two objects
 * shows what reached the disk.
 */
#include "game/catalogue/PlayerData.h"

#include <bit>
#include <cctype>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

#include "game/catalogue/SO_Dinosaur.h"
#include "tests/support/TestWorld.h"

using engine::Color;
using engine::PlayerPrefs;
using testing_support::TestWorld;

namespace {

// Written exactly as ToJson writes it: id, dinoInfo, dinos, without spaces and with a point in
// each colour number. Any change of member order or number format breaks the byte comparison.
const char* kSample =
    R"([{"id":0,"dinoInfo":null,"dinos":[]},{"id":1,"dinoInfo":null,"dinos":[{"colors":[[1.0,0.0,0.0,1.0],[0.2,0.4,0.6,1.0]]}]}])";

class PlayerDataTest : public ::testing::Test {
protected:
    TestWorld world;
    // Depends on world, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string prefsFile = world.userDir() + "/prefs.bin";
    void SetUp() override { PlayerPrefs::Open(prefsFile); }
    // A new run: the store is read back from disk.
    void Restart() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(prefsFile);
    }
};

TEST_F(PlayerDataTest, SampleTextRoundTripsByteForByte) {
    auto habitats = PlayerData::FromJson(kSample);
    ASSERT_TRUE(habitats);
    ASSERT_EQ(habitats->size(), 2u);
    EXPECT_EQ((*habitats)[0].id, 0);
    EXPECT_TRUE((*habitats)[0].dinos.empty());
    ASSERT_EQ((*habitats)[1].dinos.size(), 1u);
    auto colors = (*habitats)[1].dinos[0].Colors();
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0], Color(1, 0, 0, 1));
    EXPECT_EQ(colors[1], Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(PlayerData::ToJson(*habitats), kSample);
}

// The float-to-text-to-float path must lose nothing, since a colour is rewritten each time the
// collection is saved.
TEST_F(PlayerDataTest, ColoursReadBackBitIdentical) {
    // Values whose shortest decimal form is long, tiny or needs an exponent.
    std::vector<Color> tricky = {{0.1f, 1.0f / 3.0f, 0.99999994f, 1e-7f},
                                 {std::nextafter(0.5f, 1.0f), 0.0f, 3.4028235e38f, 1.17549435e-38f},
                                 {-0.0f, 0.30000001f, 0.7f, 0.123456789f}};
    DinoHabitat h{3, {}, {}};
    Dino d;
    d.SetColors(tricky);
    h.dinos.push_back(d);
    const std::string text = PlayerData::ToJson({h});
    auto back = PlayerData::FromJson(text);
    ASSERT_TRUE(back) << text;
    auto got = (*back)[0].dinos[0].colors;
    ASSERT_EQ(got.size(), tricky.size());
    // Bits are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    for (std::size_t c = 0; c < got.size(); ++c)
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[c][i]), std::bit_cast<std::uint32_t>(d.colors[c][i])) << text;
    // Every number is decimal with a digit after its point: no integers, no exponents.
    EXPECT_EQ(text.find(",1,"), std::string::npos);
    EXPECT_NE(text.find("[-0.0,"), std::string::npos) << text;
    // The fourth value of the first colour, 1e-7, has to come out written in full, directly before
    // the closing bracket.
    EXPECT_NE(text.find(",0.0000001]"), std::string::npos) << text;
    // A digit followed by e marks an exponent. The loop starts at 1 because it looks one character
    // back.
    for (std::size_t i = 1; i < text.size(); ++i)
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(text[i - 1])) && (text[i] == 'e' || text[i] == 'E')) << text;
}

TEST_F(PlayerDataTest, ReadingAcceptsMissingMembersAndIntegerColours) {
    struct Case {
        const char* text;
        int id;
        std::size_t dinos;
    };
    // A missing id reads as 0, missing or null dinos read as an empty list, and an empty object
    // still counts as one dinosaur.
    const Case cases[] = {
        {R"([{"id":4}])", 4, 0},
        {R"([{"id":4,"dinos":null}])", 4, 0},
        {R"([{"dinos":[{"colors":[[1,0,0,1]]}]}])", 0, 1},
        {R"([ {"id" : 2, "dinoInfo" : null, "dinos" : [ {} ] } ])", 2, 1},
    };
    for (const Case& c : cases) {
        auto h = PlayerData::FromJson(c.text);
        ASSERT_TRUE(h) << c.text;
        ASSERT_EQ(h->size(), 1u) << c.text;
        EXPECT_EQ((*h)[0].id, c.id) << c.text;
        EXPECT_EQ((*h)[0].dinos.size(), c.dinos) << c.text;
    }
}

TEST_F(PlayerDataTest, FreshInstallSeedsOneEmptyHabitatPerSpeciesWithoutFlushing) {
    const auto defs = SO_Dinosaur::LoadAll();
    ASSERT_GE(defs.size(), 3u);
    PlayerData data;
    EXPECT_FALSE(data.HasAnyDino());
    ASSERT_EQ(data._dinoHabitats.size(), defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        EXPECT_EQ(data._dinoHabitats[i].id, defs[i]->ID);
        // The habitat record exists at this point, yet HasHabitat is false: it answers whether a
        // dinosaur lives there, not whether the record is present.
        EXPECT_FALSE(data.HasHabitat(defs[i]->ID));
    }
    EXPECT_FALSE(data.HasHabitat(99));
    std::string seeded = "[";
    for (std::size_t i = 0; i < defs.size(); ++i)
        seeded += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(defs[i]->ID) + R"(,"dinoInfo":null,"dinos":[]})";
    // The seeded text is already visible in the open store, before anything has been written to
    // disk.
    EXPECT_EQ(PlayerPrefs::GetString("dinoHabitats"), seeded + "]");
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("dinoHabitats"));  // seeding is not flushed
}

// Additions carry red values 0.1 to 0.5. With four places and the newest in front, index k holds
// 0.1 * (5 - k), giving 0.5, 0.4, 0.3, 0.2, and the first addition drops out.
TEST_F(PlayerDataTest, FiveAdditionsKeepTheFourNewestFirstAndSurviveARestart) {
    {
        // The inner scope ends this object before the restart, so the second one can know the
        // dinosaurs only from the file.
        PlayerData data;
        for (int i = 1; i <= 5; ++i) data.AddDino(1, {Color(0.1f * static_cast<float>(i), 0, 0, 1)});
    }
    Restart();
    PlayerData data;
    const DinoHabitat& h = data._dinoHabitats[1];
    ASSERT_EQ(h.dinos.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(h.dinos[static_cast<std::size_t>(k)].colors[0][0], 0.1f * static_cast<float>(5 - k));
    EXPECT_TRUE(data.HasAnyDino());
    EXPECT_TRUE(data.HasHabitat(1));
    EXPECT_FALSE(data.HasHabitat(0));
    EXPECT_FLOAT_EQ(data.GetFirstDinoColor(1)[0].r, 0.5f);
}

TEST_F(PlayerDataTest, AddedDinoDoesNotFollowLaterChangesOfTheCallersList) {
    PlayerData data;
    std::vector<Color> colors = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    data.AddDino(2, colors);
    // Changing the list after the call shows that AddDino stored its own copy of the colours.
    colors[0] = Color(0, 0, 0, 0);
    // Longer lists than the species' areas (a puppet initialised twice) are kept whole.
    EXPECT_EQ(data.GetFirstDinoColor(2), (std::vector<Color>{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)}));
}

TEST_F(PlayerDataTest, DinoOfASpeciesWithoutHabitatGetsOneInsteadOfBeingLost) {
    // The stored collection knows species 0 alone. Adding to species 2 appends a habitat for it,
    // and none appears for species 1, so a habitat has to be found by id and not by position.
    PlayerPrefs::SetString("dinoHabitats", R"([{"id":0,"dinoInfo":null,"dinos":[]}])");
    PlayerData data;
    data.AddDino(2, {Color(0, 1, 0, 1)});
    EXPECT_TRUE(data.HasHabitat(2));
    Restart();
    EXPECT_EQ(PlayerPrefs::GetString("dinoHabitats"),
              R"([{"id":0,"dinoInfo":null,"dinos":[]},{"id":2,"dinoInfo":null,"dinos":[{"colors":[[0.0,1.0,0.0,1.0]]}]}])");
}

TEST_F(PlayerDataTest, UnreadableTextIsKeptAsideAndAFreshCollectionStarts) {
    world.ExpectError("saved dinosaurs could not be read");
    // Three ways to fail as a whole: text cut off in the middle of a colour, an object where the
    // list should be, and balanced brackets nested 100,000 deep, which must end in an error
    // instead of exhausting the stack.
    const std::string broken[] = {R"([{"id":0,"dinos":[{"colors":[[1.0,0.0)", "{}",
                                  "[{\"id\":0,\"dinos\":[{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}]}]"};
    for (const std::string& text : broken) {
        // Clears the set-aside text of the previous round, which could otherwise satisfy the check
        // below.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString("dinoHabitats", text);
        // The capture has to start before PlayerData is built, because the message is logged
        // during construction.
        engine::LogCapture log;
        PlayerData data;
        EXPECT_EQ(PlayerPrefs::GetString("dinoHabitats_unreadable"), text);
        EXPECT_EQ(data._dinoHabitats.size(), SO_Dinosaur::LoadAll().size()) << text;
        EXPECT_FALSE(data.HasAnyDino());
        EXPECT_TRUE(log.Contains("dinoHabitats_unreadable")) << text;
    }
}

TEST_F(PlayerDataTest, BadRecordsAreSetAsideAndEveryGoodDinosaurStays) {
    world.ExpectError("set aside");
    struct Case {
        const char* text;
        const char* kept;     // the collection after loading
        const char* aside;    // what went under the unreadable key
    };
    // A colour of three numbers costs that one dinosaur, while an empty colour list is valid. A
    // wrong id type or an id without a species costs the whole record. In the last case 3 + 2
    // dinosaurs of species 1 merge to five; the first four stay and the fifth, with 0.9, goes
    // aside. Set-aside objects are written with sorted keys, hence dinos before id.
    const Case cases[] = {
        {R"([{"id":0,"dinos":[{"colors":[[0.5,0.5,0.5,1.0]]},{"colors":[[1.0,0.0,0.0]]}]},{"id":1,"dinos":[{"colors":[]}]}])",
         R"([{"id":0,"dinoInfo":null,"dinos":[{"colors":[[0.5,0.5,0.5,1.0]]}]},{"id":1,"dinoInfo":null,"dinos":[{"colors":[]}]}])",
         R"([{"colors":[[1.0,0.0,0.0]]}])"},
        {R"([{"id":"zero"},{"id":2,"dinos":[{}]}])", R"([{"id":2,"dinoInfo":null,"dinos":[{"colors":[]}]}])",
         R"([{"id":"zero"}])"},
        {R"([{"id":-1,"dinos":[{}]},{"id":99,"dinos":[{}]},{"id":1,"dinos":[{}]}])",
         R"([{"id":1,"dinoInfo":null,"dinos":[{"colors":[]}]}])",
         R"([{"dinos":[{}],"id":-1},{"dinos":[{}],"id":99}])"},
        // One habitat per species and at most four dinosaurs: the newest are kept.
        {R"([{"id":1,"dinos":[{"colors":[[0.1,0.0,0.0,1.0]]},{},{}]},{"id":1,"dinos":[{},{"colors":[[0.9,0.0,0.0,1.0]]}]}])",
         R"([{"id":1,"dinoInfo":null,"dinos":[{"colors":[[0.1,0.0,0.0,1.0]]},{"colors":[]},{"colors":[]},{"colors":[]}]}])",
         R"([{"colors":[[0.9,0.0,0.0,1.0]]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString("dinoHabitats", c.text);
        engine::LogCapture log;
        PlayerData data;
        // The repaired collection must be in memory and in the store alike, or the next load would
        // set the same records aside again.
        EXPECT_EQ(PlayerData::ToJson(data._dinoHabitats), c.kept);
        EXPECT_EQ(PlayerPrefs::GetString("dinoHabitats"), c.kept);
        EXPECT_EQ(PlayerPrefs::GetString("dinoHabitats_unreadable"), c.aside);
        EXPECT_TRUE(log.Contains("dinoHabitats_unreadable"));
    }
}

}  // namespace
