// A resource library for the page's tests: only a string table of its own.
extern "C" __attribute__((visibility("default"))) int TranlocFixture() { return 1; }
