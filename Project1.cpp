#include <cstdio>

int main() {
    std::puts("bukvomes: the program is not built yet");
    return 0;
}
