// Stands in for a helper program: runs until a signal ends it.
#include <unistd.h>

int main() {
    for (;;) ::pause();
}
