// Synth's editor hooks reach the editor registered as its link, answer the
// no-editor defaults without one, and the link hears when the synth goes
// (the effect deletes its editor after the synth's own destruction).
#include "plugin/synth/Synth.h"
#include "support/ProductNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SynthTestHost.h"
#include "TestSynth.h"

using namespace synthtest;

namespace {

// Records each editor hook as text, reports zoom 2, and gives the address of its window field as
// the parent window, so the tests can see exactly what the synth forwarded.
class RecordingLink : public SynthEditorLink_i {
public:
    void requestRedraw(int slot, bool now) override
    {
        calls.push_back("redraw " + std::to_string(slot) + (now ? " now" : ""));
    }
    void requestRedrawAll() override { calls.push_back("all"); }
    void requestZoom(int zoom) override { calls.push_back("zoom " + std::to_string(zoom)); }
    int currentZoom() const override { return 2; }
    void requestFlip() override { calls.push_back("flip"); }
    void requestPages() override { calls.push_back("pages"); }
    void requestEndTracking() override { calls.push_back("end tracking"); }
    void noteShown(const NoteC_c& note, bool down) override
    {
        calls.push_back("note " + std::to_string(note.key) + (down ? " down" : " up"));
    }
    void* parentWindow() override { return &window; }
    void detachSynth() override { calls.push_back("detach"); }

    std::vector<std::string> calls;
    int window = 0;
};

// Builds a TestSynth directly, without an AEffect-driven instance, under a product name unique to
// the test. TearDown destroys it before deleting that name's settings values.
class SynthEditorLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = uniqueProductName("MorvaSynthTest", "link");
        synth = std::make_unique<TestSynth>(&SynthTestHost::callback, testConfig(name));
    }
    void TearDown() override
    {
        synth.reset();
        deleteSettingsValues(name);
    }

    SynthTestHost host;
    std::string name;
    std::unique_ptr<TestSynth> synth;
};

} // namespace

// With no link, the zoom is -1 and the parent window is null, and the remaining hooks must return
// without effect.
TEST_F(SynthEditorLinkTest, WithoutAnEditorTheHooksAnswerTheDefaults)
{
    EXPECT_EQ(synth->getEditorLink(), nullptr);
    EXPECT_EQ(synth->getEditorZoom(), -1);
    EXPECT_EQ(synth->getDialogParentWindow(), nullptr);
    synth->markEditorDirty(3, 1);
    synth->markEditorAllDirty();
    synth->refreshEditorPages();
    synth->showEditorNote(NoteC_c(60, 100, 0), true);
}

TEST_F(SynthEditorLinkTest, TheHooksReachTheRegisteredEditor)
{
    RecordingLink link;
    synth->setEditorLink(&link);
    synth->markEditorDirty(3, 1);
    synth->markEditorDirty(4, 0);
    synth->markEditorAllDirty();
    // The qualified call runs Synth's own version, which forwards to the link as zoom 1.
    synth->Synth::applyEditorResolution(1);
    synth->flipEditorFrame();
    synth->refreshEditorPages();
    synth->editorEndTracking();
    synth->showEditorNote(NoteC_c(60, 100, 0), true);
    synth->showEditorNote(NoteC_c(62, 0, 0), false);
    // The link receives the calls in the order they were made; a nonzero second argument to
    // markEditorDirty adds "now".
    EXPECT_EQ(link.calls, (std::vector<std::string>{"redraw 3 now", "redraw 4", "all", "zoom 1", "flip", "pages",
                                                    "end tracking", "note 60 down", "note 62 up"}));
    EXPECT_EQ(synth->getEditorZoom(), 2);
    EXPECT_EQ(synth->getDialogParentWindow(), &link.window);
    // Unregisters the link before the local goes out of scope, because the synth outlives it in
    // this test.
    synth->setEditorLink(nullptr);
}

TEST_F(SynthEditorLinkTest, TheEditorHearsWhenTheSynthGoes)
{
    RecordingLink link;
    synth->setEditorLink(&link);
    // Destroying the synth calls detachSynth on the registered link, once and as its last call.
    synth.reset();
    ASSERT_FALSE(link.calls.empty());
    EXPECT_EQ(link.calls.back(), "detach");
    EXPECT_EQ(std::count(link.calls.begin(), link.calls.end(), "detach"), 1);
}
