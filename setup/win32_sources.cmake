# The Win32 setup program: setup-x64.exe (x86_64) or setup-x86.exe (i686).
