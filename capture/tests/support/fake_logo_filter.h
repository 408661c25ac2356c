#pragma once
// A stand-in for the logo-region filter, offered under its class identifier: it passes
// the picture through and keeps the settings given through its two interfaces.
namespace capture_test {

// Safe to call more than once.
void RegisterFakeLogoFilter();

}  // namespace capture_test
