// The tests' anchor of the seams (vcl/seam/ProgramSide.cpp has the
// program's): pulled into every link of vcl_testing by its link options,
// it clashes with the program's in a link that has both libraries.
extern "C" {
extern const char vcl_and_vcl_testing_in_one_link;
const char vcl_and_vcl_testing_in_one_link = 0;
extern const char vcl_test_side;
const char vcl_test_side = 0;
}
