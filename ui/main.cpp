// The program's entry (ui/Entry.h).

#include "ui/Entry.h"

int main()
{
    RunProgram();
    return 0;
}
