/*
 * Holds the launcher's texts as a fixed table from integer ids to strings and answers lookups from
 * it. It also finds the installation directory from the executable's path. Texts keep their %NAME%
 * placeholders as written, since nothing here expands them. ShowError takes its caption from the
 * same table and hands the message to Platform::MessageBox.
 */
#include "Resources.h"

#include <map>

#include "Platform.h"

namespace Kestrel {

namespace {

// Class-path entries of 107: the IDE's jar files in %IDE_HOME%/lib.
constexpr const char* kClassPath =
    "%IDE_HOME%/lib/app.jar;%IDE_HOME%/lib/util.jar;%IDE_HOME%/lib/platform-api.jar;"
    "%IDE_HOME%/lib/platform-impl.jar;%IDE_HOME%/lib/extensions.jar;%IDE_HOME%/lib/jna.jar;"
    "%IDE_HOME%/lib/jna-platform.jar;%IDE_HOME%/lib/pty4j.jar;%IDE_HOME%/lib/kotlin-stdlib.jar;"
    "%IDE_HOME%/lib/kotlinx-coroutines-core.jar;%IDE_HOME%/lib/annotations.jar;%IDE_HOME%/lib/trove.jar;"
    "%IDE_HOME%/lib/guava.jar;%IDE_HOME%/lib/gson.jar;%IDE_HOME%/lib/log4j.jar;%IDE_HOME%/lib/jdom.jar;"
    "%IDE_HOME%/lib/asm-all.jar;%IDE_HOME%/lib/automaton.jar;%IDE_HOME%/lib/protobuf.jar;"
    "%IDE_HOME%/lib/netty.jar;%IDE_HOME%/lib/oro.jar;%IDE_HOME%/lib/picocli.jar;%IDE_HOME%/lib/lz4.jar;"
    "%IDE_HOME%/lib/snappy.jar;%IDE_HOME%/lib/xerces.jar;%IDE_HOME%/lib/icu4j.jar;%IDE_HOME%/lib/jsoup.jar;"
    "%IDE_HOME%/lib/commons-codec.jar;%IDE_HOME%/lib/commons-io.jar;%IDE_HOME%/lib/commons-lang3.jar";

// The 47 predefined JVM options of 129. The Windows AWT peer package is opened as
// its Linux counterpart, sun.awt.X11.
constexpr const char* kPredefinedOptions =
    "-Djava.system.class.loader=com.lumivale.util.lang.PathClassLoader "
    "-Dvetch.vendor.name=Corvane "
    "-Dvetch.paths.selector=BrindleStudio2024.1 "
    "-Djna.boot.library.path=%IDE_HOME%/lib/jna/amd64 "
    "-Dpty4j.preferred.native.folder=%IDE_HOME%/lib/pty4j "
    "-Djna.nosys=true "
    "-Djna.noclasspath=true "
    "-Dvetch.platform.prefix=BrindleStudio "
    "-Dsplash=true "
    "--add-opens=java.base/java.io=ALL-UNNAMED "
    "--add-opens=java.base/java.lang=ALL-UNNAMED "
    "--add-opens=java.base/java.lang.ref=ALL-UNNAMED "
    "--add-opens=java.base/java.lang.reflect=ALL-UNNAMED "
    "--add-opens=java.base/java.net=ALL-UNNAMED "
    "--add-opens=java.base/java.nio=ALL-UNNAMED "
    "--add-opens=java.base/java.nio.charset=ALL-UNNAMED "
    "--add-opens=java.base/java.text=ALL-UNNAMED "
    "--add-opens=java.base/java.time=ALL-UNNAMED "
    "--add-opens=java.base/java.util=ALL-UNNAMED "
    "--add-opens=java.base/java.util.concurrent=ALL-UNNAMED "
    "--add-opens=java.base/java.util.concurrent.atomic=ALL-UNNAMED "
    "--add-opens=java.base/jdk.internal.vm=ALL-UNNAMED "
    "--add-opens=java.base/sun.nio.ch=ALL-UNNAMED "
    "--add-opens=java.base/sun.nio.fs=ALL-UNNAMED "
    "--add-opens=java.base/sun.security.ssl=ALL-UNNAMED "
    "--add-opens=java.base/sun.security.util=ALL-UNNAMED "
    "--add-opens=java.desktop/java.awt=ALL-UNNAMED "
    "--add-opens=java.desktop/java.awt.dnd.peer=ALL-UNNAMED "
    "--add-opens=java.desktop/java.awt.event=ALL-UNNAMED "
    "--add-opens=java.desktop/java.awt.image=ALL-UNNAMED "
    "--add-opens=java.desktop/java.awt.peer=ALL-UNNAMED "
    "--add-opens=java.desktop/java.awt.font=ALL-UNNAMED "
    "--add-opens=java.desktop/javax.swing=ALL-UNNAMED "
    "--add-opens=java.desktop/javax.swing.plaf.basic=ALL-UNNAMED "
    "--add-opens=java.desktop/javax.swing.text.html=ALL-UNNAMED "
    "--add-opens=java.desktop/sun.awt.datatransfer=ALL-UNNAMED "
    "--add-opens=java.desktop/sun.awt.image=ALL-UNNAMED "
    "--add-opens=java.desktop/sun.awt.X11=ALL-UNNAMED "
    "--add-opens=java.desktop/sun.awt=ALL-UNNAMED "
    "--add-opens=java.desktop/sun.font=ALL-UNNAMED "
    "--add-opens=java.desktop/sun.java2d=ALL-UNNAMED "
    "--add-opens=java.desktop/sun.swing=ALL-UNNAMED "
    "--add-opens=jdk.attach/sun.tools.attach=ALL-UNNAMED "
    "--add-opens=jdk.compiler/com.sun.tools.javac.api=ALL-UNNAMED "
    "--add-opens=jdk.internal.jvmstat/sun.jvmstat.monitor=ALL-UNNAMED "
    "--add-opens=jdk.jdi/com.sun.tools.jdi=ALL-UNNAMED "
    "-Dide.native.launcher=true";

// Built on first use and never destroyed, so lookups still work while static objects are destroyed
// at exit. Ids absent from the table, such as 109 or 111, have no text.
const std::map<int, const char*>& StringTable()
{
    // The user's profile folder is %HOME% here.
    static const auto& table = *new std::map<int, const char*>{
        {104, "BRINDLESTUDIO_JDK"},
        {105, "%APPDATA%/Corvane/BrindleStudio2024.1"},
        {106, "com/lumivale/vetch/Main"},
        {107, kClassPath},
        {108, "true"},
        {110, "com/lumivale/ide/WindowsCommandLineProcessor"},
        {112, "BRINDLESTUDIO_PROPERTIES"},
        {113, "BRINDLESTUDIO_VM_OPTIONS"},
        {114, "Error launching BrindleStudio"},
        {115, "-XX:ErrorFile=%HOME%/java_error_in_brindlestudio64_%p.log"},
        {116, "-XX:HeapDumpPath=%HOME%/java_error_in_brindlestudio64.hprof"},
        {117, "true"},
        {129, kPredefinedOptions},
    };
    return table;
}

}  // namespace

// An id missing from the table gives the empty text rather than failing; the found text is copied
// out of the table.
std::string LoadStringResource(int id)
{
    const auto& table = StringTable();
    const auto entry = table.find(id);
    return entry == table.end() ? std::string() : std::string(entry->second);
}

// Drops the last two path components, the executable's name and the folder holding it:
// /opt/ide/bin/launcher gives /opt/ide. A path with fewer than two slashes gives the empty text,
// and so does /bin/launcher, whose second-to-last slash is at 0 and leaves nothing before it.
std::string IdeHomeOf(const std::string& exePath)
{
    const std::size_t last = exePath.rfind('/');
    // With last at 0, last - 1 would wrap to npos and rfind would find this same slash again, so
    // that case returns here.
    if (last == std::string::npos || last == 0) {
        return std::string();
    }
    const std::size_t beforeLast = exePath.rfind('/', last - 1);
    return beforeLast == std::string::npos ? std::string() : exePath.substr(0, beforeLast);
}

// The caption is looked up in the table like any other text; the result appears on standard error
// as the caption, a colon and the text.
void ShowError(const std::string& text)
{
    Platform::MessageBox(LoadStringResource(IDS_ERROR_CAPTION), text);
}

}  // namespace Kestrel
