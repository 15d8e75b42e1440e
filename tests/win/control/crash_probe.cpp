// Dereferences null on purpose: CTest must see this process fail.
int main() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
