/*
 * Checks the note types: the two-argument set on Note_c and the three-argument set on NoteC_c
 * clamp key and velocity to 0..127 and channel to 0..15, new notes hold -1 in every field, and
 * validity, note-on and clamping depend on velocity and channel, also when called through a
 * base-class reference.
 */
#include "framework/Note.h"

#include <gtest/gtest.h>

namespace {

struct NoteCase {
    const char* what;
    int key, velocity, channel; // channel -2: use the two-argument set on a Note_c
    int wantKey, wantVelocity, wantChannel;
};

TEST(Note, SetClampsEveryField)
{
    // Each row shows the clamp at both ends: 200 and 300 go to 127, -5 and -4 to 0, channel 20 to
    // 15 and -7 to 0.
    const NoteCase cases[] = {
        {"plain note out of range", 200, -5, -2, 127, 0, -1},
        {"channel note out of range", 200, -5, 20, 127, 0, 15},
        {"negative key and channel", -4, 300, -7, 0, 127, 0},
        {"in range stays", 60, 100, 9, 60, 100, 9},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.channel == -2) {
            Note_c n;
            n.set(c.key, c.velocity);
            EXPECT_EQ(n.key, c.wantKey);
            EXPECT_EQ(n.velocity, c.wantVelocity);
        } else {
            NoteC_c n;
            n.set(c.key, c.velocity, c.channel);
            EXPECT_EQ(n.key, c.wantKey);
            EXPECT_EQ(n.velocity, c.wantVelocity);
            EXPECT_EQ(n.channel, c.wantChannel);
        }
    }
}

TEST(Note, NewNotesAreUnsetAndPlainNotesIgnoreAChannel)
{
    NoteC_c c;
    EXPECT_EQ(c.key, -1);
    EXPECT_EQ(c.velocity, -1);
    EXPECT_EQ(c.channel, -1);
    EXPECT_FALSE(c.isValid());

    Note_c plain;
    // The three-argument set does nothing on a plain note, so both fields stay unset.
    plain.set(60, 100, 3);
    EXPECT_EQ(plain.key, -1);
    EXPECT_EQ(plain.velocity, -1);

    // The clamp of the two-argument set brings an unset channel to 0.
    c.set(60, 100);
    EXPECT_EQ(c.channel, 0);
    c.reset();
    EXPECT_EQ(c.channel, -1);
    EXPECT_EQ(c.key, -1);
}

TEST(Note, NoteOnNeedsVelocityAndClampNoteOnGivesIt)
{
    Note_c n(60, 0);
    EXPECT_TRUE(n.isValid());
    EXPECT_FALSE(n.isNoteOn());
    Note_c kept = n;
    // clamp keeps velocity 0, which is not a note-on; only clampNoteOn raises it to 1.
    kept.clamp();
    EXPECT_EQ(kept.velocity, 0);
    n.clampNoteOn();
    EXPECT_EQ(n.velocity, 1);
    EXPECT_TRUE(n.isNoteOn());
    n.velocity = 500;
    n.applyClampNoteOn();
    EXPECT_EQ(n.velocity, 127);
}

TEST(Note, ChannelSixteenMeansAnyAndFailsTheChecks)
{
    NoteC_c n(60, 100, NoteC_c::kAnyChannel);
    EXPECT_FALSE(n.isValid());
    EXPECT_FALSE(n.isNoteOn());
    // Clamping moves the any-channel value down to 15, after which the note passes the note-on
    // check.
    n.clamp();
    EXPECT_EQ(n.channel, 15);
    EXPECT_TRUE(n.isNoteOn());

    // Overrides apply through the base class.
    NoteC_c other(60, 100, NoteC_c::kAnyChannel);
    Note_c& asBase = other;
    EXPECT_FALSE(asBase.isValid());
    asBase.applyClamp();
    EXPECT_EQ(other.channel, 15);
}

TEST(Note, EqualsIgnoresTheChannel)
{
    const NoteC_c a(60, 100, 1);
    const NoteC_c b(60, 100, 2);
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(Note_c(60, 99)));
    EXPECT_FALSE(a.equals(Note_c(61, 100)));
}

} // namespace
