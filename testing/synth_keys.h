// Key scripts that play the synthetic game, in the form JABWELL_KEYS takes:
// "FRAME:CODE" presses and "FRAME:CODE:0" releases, codes in hex, commas
// between; and their parser, for runs without the front end. The scripts
// built from others (the career roads and next bouts) are made at their
// first call, not in every process that links the synthetic game.
#pragma once

#include <cstdint>
#include <vector>

// The title page until a key (Space at frame 250), the main menu until Esc
// (300) opens the quit dialog, Left (400) moves its focus to the first
// answer and Enter (480) takes it: the game ends with exit code 0.
extern const char* const SYNTH_KEYS_QUIT;

// An exhibition bout of two computer boxers, from the title to the quit.
// Space (250) leaves the title. Down five times (300-380) walks the menu's
// focus from its spacer to the options button, Enter (400) opens the options
// screen; there Down and Enter set boxer 0 to the computer (500, 520), then
// boxer 1 (560, 580), then leave (620, 640). Down (750) and Enter (770) take
// the menu's bout choice. On each corner's detail screen Down (900) reaches
// the take button and Enter takes the computer boxer shown (930, 1000).
// Space (1100) skips the slideshow (its song carries no cues); the
// presentation plays out and the panels before and between the rounds close
// by themselves, as they do when both boxers are the computer's. The options
// file asks for three rounds of one minute (the shortest bout the options
// screen sets), about 4280 frames each. After the third round Down (16900)
// and Enter (16930) go on from the final panel to the announcements; Space
// (20100, once the result screen's replay is over) leaves it for the menu,
// where Esc (20450) opens the quit dialog, Left (20550) and Enter (20630)
// quit.
extern const char* const SYNTH_KEYS_BOUT;

// The quit script for the CGA program, whose menu takes longer to show:
// Space (250) leaves the title, Esc (400) opens the quit dialog, Left (500)
// and Enter (580) quit.
extern const char* const SYNTH_KEYS_CGA_QUIT;

// An exhibition bout of two computer boxers for the CGA program: the keys
// of SYNTH_KEYS_BOUT up to the slideshow's Space (1100), by which the CGA
// program has reached the same screens; its three rounds at the CGA's
// 59.92 frames a second are over by frame 14750, so Down (15000) and Enter
// (15030) go on from the final panel to the announcements; the result
// screen shows by frame 17450 and its replay is over by 17650 (the screen
// takes no key before), so Space (17750) leaves it for the menu, where Esc
// (18150) opens the quit dialog, Left (18250) and Enter (18330) quit.
extern const char* const SYNTH_KEYS_CGA_BOUT;

// The EGA program's career road (its own career file, testing/synth_ega.h):
// from the menu's career choice through the boxer screens to a bout that
// the player stops in its first round, booked into the career and saved,
// and back. Space (250) leaves the title; Down twice (300, 320) and Enter
// (340) take the menu's career; on the career's selection Down (450)
// reaches the take button and Enter (480) takes BRAVO, ranked 10th. On the
// boxer screen, which moves its cursor by the arrows up and down itself,
// Right (650) walks the focus to the choose button and Enter (680) chooses
// the boxer the cursor starts on, CP08 at position 9; on the attribute
// screen Down (1000) and Enter (1030) confirm the gains. Space (1130) skips
// the slideshow; after the presentation Down (2850) and Enter (2880) go on
// from the panel before the first round. In the round Esc (3100) opens the
// in-fight menu, Down (3200) and Enter (3230) take its stop, Left (3350)
// and Enter (3380) confirm it: the computer's boxer wins the stopped bout.
// After the announcements Space (5050) leaves the result screen; the
// booking is saved (the career file and the records table) and the records
// screen shows it until Enter (5450); the career's selection again until
// Esc (5750), then the menu, where Esc (5950) opens the quit dialog, Left
// (6050) and Enter (6130) quit.
extern const char* const SYNTH_KEYS_EGA_CAREER;

// The MCGA/VGA program's career road, from the title with an empty save
// folder to the quit. Space (250) leaves the title; Down three times (300
// to 340) reach the menu's management button and Enter (360) opens the
// management screen; Left (700) and Down (740) walk its focus from the
// previous button to the new one, Enter (780) opens the boxer editor on
// its name field. There D, E, L, T, A (1100 to 1180) type the name and
// Enter (1220) ends the entry; Down three times (1300 to 1340) reach the
// first attribute's slider, Right held (1400 to 1500) raises it and the
// other two are balanced against it; Down three times (1600 to 1640) reach
// the model's slider, Right held (1700 to 1720) takes the figure to model
// 2; Down (1800) and Right held (1850 to 1870) change the first colour;
// Down three times (1950 to 1990) reach accept and Enter (2050) takes it:
// the new boxer is the career file's third entry, saved. Esc (2300) leaves
// the management screen for the menu, Up (2450) and Enter (2480) take its
// career. The selection shows the new boxer; Down (3000) and Enter (3030)
// take it. The opponent list starts on CP49, at position 50 above the
// boxer's 51, with the focus on its spacer. The list moves a row at each
// pass of its loop while Up or Down is held, so the walk holds neither:
// Right (3400) walks the focus to choose, keypad 9 (3430, up and right) on
// to the up button, and Enter (3460) presses it, which reports once and
// takes the list one row up whatever the loop's pace, to CP48 at position
// 49 (a 4-round bout: the career's rounds last 3 minutes); keypad 1 (3500,
// down and left) walks the focus back to choose and Enter (3530) chooses
// CP48. On the attribute screen Down four
// times (3800 to 3860) and Enter (3900) confirm the gains. Space (4000)
// skips the slideshow; Down and Enter go on from the panel before the
// first round (5900, 5930) and from
// the panels after each round, about 12,900 frames later each time (19000,
// 19030; 32000, 32030; 45000, 45030; 58000, 58030: the last the final
// panel). The keys leave the new boxer idle, so that CP48, whose punches
// land, wins on the judges' cards. Space (60900) leaves the result screen;
// the bout is booked and saved (the career file and the records table) and
// the records screen shows it until Enter (61400), a Down (61350) there
// changing nothing the road shows or saves; the career's selection again
// until Esc (61800), then the menu, where Esc (62100) opens the quit
// dialog, Left (62200) and Enter (62280) quit.
// Played again on the saves it left, the road finds its boxer's name taken:
// the editor's message box takes the Esc (2300), and the keys after it go
// back and forth between the management screen and its records screen,
// with no bout. The Down (61350) then puts the management screen's focus on
// its records button, so that the Enter (61400) opens the records screen
// once more and the quit's keys fall on the management screen and the menu:
// the run goes on to its frame limit (exit code 4), as a script out of
// step does, and is not taken for a road played through.
const char* synth_keys_career_road();

// The MCGA/VGA program's next career bout, on the save folder the road
// left: Space (250) leaves the title, Down twice (300, 320) and Enter (340)
// take the menu's career; the selection shows the road's boxer, Down (860)
// and Enter (890) take it; Right (1360) and Enter (1390) choose CP49, on
// which the list starts again (the road's loss left the boxer number 51);
// a 3-round bout, the only one of the list; Down four times (1660 to 1720)
// and Enter (1760) confirm the gains; Space (1860) skips the slideshow and
// Down and Enter go on from the panels (3760, 3790; 16860, 16890; 29860,
// 29890; 42860, 42890). In each round (4000 to 16400, 17100 to 29400,
// 30100 to 42400, ending about 450 frames before the panel) Enter, the
// keypad cluster's second button by which the first boxer plays, throws a
// punch every 100 frames, held 40 (let go before a punch's eighth frame,
// about 320 ms in, it would be drawn back): the boxer lands far more than
// CP49 and wins on all three cards. Space (45760) leaves the result
// screen, Enter (46260) the records screen, Esc (46660) the selection; Esc
// (46960), Left (47060) and Enter (47140) quit.
const char* synth_keys_career_next();

// The EGA program's career road (its own career file, testing/synth_ega.h),
// from the title with an empty save folder to the quit: the keys of
// synth_keys_career_road() up to the menu's career (2480), by which the EGA
// program has reached the same screens (its sliders, stepped by its own
// ticks, leave the figure at model 3 and the first colour value at 3).
// On the career's selection Down (2700) and Enter (2730) take the new
// boxer; on the opponent list the MCGA/VGA road's walk, 620 frames
// earlier: Right (2780), keypad 9 (2810), Enter (2840) on the up button,
// to CP48, keypad 1 (2900) and Enter (2930) choose it. On the attribute
// screen Down
// (3250) and Enter (3280) confirm the gains. Space (3380) skips the
// slideshow; Down and Enter go on from the panel before the first round
// (5200, 5230) and from the panels after each of the four rounds, about
// 11,000 frames later each time at the EGA's 59.92 frames a second (16400,
// 16430; 27600, 27630; 38800, 38830; 50000, 50030); the bout is lost as the
// MCGA/VGA program's road's is. Space (52900) leaves the result screen,
// Enter (53400) the records screen (after a Down, 53350, as the MCGA/VGA
// program's road has, so that the road played again runs on to its frame
// limit as that one does), Esc (53800) the selection; Esc (54100), Left
// (54200) and Enter (54280) quit.
const char* synth_keys_ega_career_road();

// The EGA program's next career bout on the save folder the road left: Space
// (250), then Down twice (300, 320) and Enter (340) take the menu's
// career, and the road's keys from its selection on follow 2140 frames
// earlier (the take at 560, 590, the quit's Enter at 40940); the boxer
// throws its punches as in the MCGA/VGA program's next bout, in each round
// (3300 to 13700, 14500 to 24900, 25700 to 36100), and wins.
const char* synth_keys_ega_career_next();

// The CGA and Tandy programs' career road and next bout: the EGA program's
// scripts, by which both, at their 59.92 frames a second, reach the same
// screens at the same frames (their sliders leave the same figure, model 3
// and first colour value 3; their career file is the MCGA/VGA program's),
// the walk through the opponent list too, which holds no key and so takes
// no pace of the list's loop.
const char* synth_keys_cga_career_road();
const char* synth_keys_cga_career_next();
const char* synth_keys_tandy_career_road();
const char* synth_keys_tandy_career_next();

struct SynthKey {
    uint64_t frame;
    uint16_t code;  // above FFh: an extended key
    bool down;
};

// The script's events in order; parsing stops at the first malformed entry.
std::vector<SynthKey> synth_parse_keys(const char* script);
