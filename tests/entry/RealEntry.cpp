// The program's entry, ui/main.cpp itself, under another name, so that a
// test can call it inside a test program; the shipped program is built
// from the same file unchanged.
#define main kestavinEntry
#include "ui/main.cpp"
