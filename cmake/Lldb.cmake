# LLDB's SB API from Debian's liblldb-19-dev, which ships no CMake package.
# Its include directory also holds libc++abi's cxxabi.h, which must not shadow
# libstdc++'s: it is searched after the system directories (-idirafter).
set(FERRAND_LLVM_DIR /usr/lib/llvm-19)
add_library(ferrand_lldb INTERFACE)
target_compile_options(ferrand_lldb INTERFACE "SHELL:-idirafter ${FERRAND_LLVM_DIR}/include")
target_link_libraries(ferrand_lldb INTERFACE ${FERRAND_LLVM_DIR}/lib/liblldb.so)
target_compile_definitions(ferrand_lldb INTERFACE FERRAND_LLDB_SERVER="${FERRAND_LLVM_DIR}/bin/lldb-server")
