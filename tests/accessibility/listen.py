#!/usr/bin/python3
# What a pupil hears: Debian's Orca, speaking Russian through speech-dispatcher
# and espeak-ng (into a null sound device), judges the program on the
# desktop and the page in a browser, from the words it says (the SPEECH
# OUTPUT lines of its debug log).
#
#   listen.py desktop PROGRAM
#   listen.py firefox|chromium SITE_FOLDER
#   listen.py SETTING TARGET KEY...   by hand: says what is heard after each key
#
# Run on an X display and session bus of its own (scripts/with-xvfb).
# Everything else is made here, in one private
# folder that goes at the end: HOME, XDG_RUNTIME_DIR, the Russian locale,
# the AT-SPI bus, a window manager, speech-dispatcher, Orca (a copy of its
# launcher that writes its log line by line and does not look for, or end,
# other Orcas of this user: the machine may run others) and the program or
# browser. Every process started here is ended by its id.
import functools
import http.server
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

mode, target = sys.argv[1], sys.argv[2]
failures = []
TOOLS = {'desktop': [], 'firefox': ['firefox-esr'], 'chromium': ['chromium']}
missing = [tool for tool in ['orca', 'speech-dispatcher', 'openbox', 'xdotool', 'localedef'] + TOOLS[mode]
           if not shutil.which(tool)]
missing += [path for path in ['/usr/libexec/at-spi-bus-launcher', '/usr/lib/speech-dispatcher-modules/sd_espeak-ng',
                              target] if not os.path.exists(path)]
if missing:
    print('FAIL: not here (scripts/install-deps test installs them):', ', '.join(missing), flush=True)
    sys.exit(1)
started = []  # Popen objects, each the leader of a process group of its own


def check(ok, what):
    print(('ok: ' if ok else 'FAIL: ') + what, flush=True)
    if not ok:
        failures.append(what)


work = tempfile.mkdtemp(prefix='kestavin-listen-')
home = os.path.join(work, 'home')
runtime = os.path.join(work, 'run')
locales = os.path.join(work, 'locale')
temporary = os.path.join(work, 'tmp')
for folder in (home, runtime, locales, temporary):
    os.makedirs(folder, mode=0o700)

env = dict(os.environ)
for name in ('WAYLAND_DISPLAY', 'SESSION_MANAGER', 'AT_SPI_BUS_ADDRESS'):
    env.pop(name, None)
# The folders named, not left to follow HOME: Mesa finds its shader cache
# from XDG_CACHE_HOME or else the password file's home, never HOME, and a
# browser's GL probe (Firefox's) would write it into the user's real home.
env.update(XDG_CONFIG_HOME=os.path.join(home, '.config'), XDG_CACHE_HOME=os.path.join(home, '.cache'),
           XDG_DATA_HOME=os.path.join(home, '.local', 'share'), XDG_STATE_HOME=os.path.join(home, '.local', 'state'))
env.update(HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=temporary, LANG='ru_RU.UTF-8', LANGUAGE='ru', LC_ALL='ru_RU.UTF-8',
           LOCPATH=locales, NO_AT_BRIDGE='0', GTK_A11Y='atspi', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
           GNOME_ACCESSIBILITY='1', ACCESSIBILITY_ENABLED='1', QT_QPA_PLATFORM='xcb')


def start(argv, **kwargs):
    process = subprocess.Popen(argv, env=env, start_new_session=True, stdin=subprocess.DEVNULL, **kwargs)
    started.append(process)
    return process


def ours():
    """Every process, however far down, that runs with this run's HOME."""
    marker = ('HOME=' + home).encode() + b'\0'
    found = []
    for entry in os.listdir('/proc'):
        if entry.isdigit() and int(entry) != os.getpid():
            try:
                with open(f'/proc/{entry}/environ', 'rb') as f:
                    if marker in f.read():
                        found.append(int(entry))
            except OSError:
                pass
    return found


def stop_all():
    for process in reversed(started):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(5)
    # What left its group (a browser's helpers, a bus's services): by id too.
    for _ in range(20):
        left = ours()
        if not left:
            break
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)
    check(not ours(), 'every process this run started has ended')


def on_signal(signum, frame):
    raise SystemExit(f'ended by signal {signum}')


signal.signal(signal.SIGTERM, on_signal)
signal.signal(signal.SIGINT, on_signal)


# ---------------------------------------------------------------------------
# What Orca says.

class Speech:
    """The SPEECH OUTPUT lines of Orca's debug log, as they come. An
    utterance of several lines goes on in lines of the log indented under
    the first: a whole text said at once is one of those."""

    line = re.compile(r"^[\d:.]+ - SPEECH OUTPUT: '(.*?)'\s*\{[^\n]*$", re.S | re.M)

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def all(self):
        try:
            with open(self.path, encoding='utf-8', errors='replace') as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return [re.sub(r'\n {18}', '\n', m.group(1)) for m in self.line.finditer(text)]

    def new(self):
        lines = self.all()
        fresh = lines[self.seen:]
        self.seen = len(lines)
        return fresh

    def wait_for(self, pattern, seconds):
        """Waits until a line matches; then a second more, for what follows it."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if any(re.search(pattern, line) for line in self.all()[self.seen:]):
                time.sleep(1.0)
                return self.new()
            time.sleep(0.1)
        return self.new()

    def settle(self, quiet, seconds):
        """What is said until nothing more is for `quiet` seconds."""
        end = time.monotonic() + seconds
        count = len(self.all())
        still = time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.1)
            now = len(self.all())
            if now != count:
                count, still = now, time.monotonic()
            elif time.monotonic() - still >= quiet:
                break
        return self.new()

    def quiet_for(self, seconds):
        time.sleep(seconds)
        return self.new()


def key(*names):
    subprocess.run(['xdotool', 'key', '--clearmodifiers', *names], env=env, check=True)


def log_has(path, text):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return text in f.read()
    except FileNotFoundError:
        return False


def wait_until(condition, seconds, step=0.2):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return condition()


# ---------------------------------------------------------------------------
# The session: locale, AT-SPI bus, window manager, speech, Orca.

def make_session():
    # localedef exits 1 for the warnings of -c; the locale is written then too.
    subprocess.run(['localedef', '-c', '-i', 'ru_RU', '-f', 'UTF-8', os.path.join(locales, 'ru_RU.UTF-8')],
                   env=dict(env, LC_ALL='C', LANG='C'), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.isdir(os.path.join(locales, 'ru_RU.UTF-8')):
        raise SystemExit('FAIL: localedef made no ru_RU.UTF-8 locale')

    start(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    start(['openbox', '--sm-disable'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # speech-dispatcher hangs when the sound server refuses it: ALSA, into nothing.
    config = os.path.join(home, '.config', 'speech-dispatcher')
    shutil.copytree('/etc/speech-dispatcher', config)
    conf = os.path.join(config, 'speechd.conf')
    with open(conf, encoding='utf-8') as f:
        text = f.read()
    text = re.sub(r'(?m)^\s*#?\s*AudioOutputMethod\s.*$', 'AudioOutputMethod "alsa"', text, count=1)
    text = re.sub(r'(?m)^\s*LogLevel\s.*$', 'LogLevel 5', text, count=1)
    with open(conf, 'w', encoding='utf-8') as f:
        f.write(text + '\nDefaultLanguage "ru"\nDefaultModule espeak-ng\n')
    with open(os.path.join(home, '.asoundrc'), 'w') as f:
        f.write('pcm.!default { type null }\nctl.!default { type hw card 0 }\n')
    start(['speech-dispatcher', '-s', '-t', '0'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_until(lambda: os.path.exists(os.path.join(runtime, 'speech-dispatcher', 'speechd.sock')), 20):
        raise SystemExit('FAIL: speech-dispatcher did not open its socket')

    with open('/usr/bin/orca', encoding='utf-8') as f:
        launcher = f.read()
    patched = launcher.replace("open(args.debug_file, 'w')", "open(args.debug_file, 'w', buffering=1)")
    patched = patched.replace('    if otherOrcas():\n', '    if False:\n')
    patched = patched.replace("setProcessName('orca')", "setProcessName('orca-listen')")
    if patched.count('buffering=1') != 1 or 'if False:' not in patched:
        raise SystemExit("FAIL: Orca's launcher is not the one this test knows how to copy")
    copy = os.path.join(work, 'orca')
    with open(copy, 'w', encoding='utf-8') as f:
        f.write(patched)
    log = os.path.join(work, 'orca.log')
    start(['/usr/bin/python3', copy, '--debug-file=' + log], stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(work, 'orca.err'), 'w'))
    # Orca greets in its own words ("Экранный диктор включён") once it speaks.
    if not wait_until(lambda: log_has(log, 'SPEECH OUTPUT:'), 40):
        raise SystemExit('FAIL: Orca never spoke')
    return Speech(log), log


# ---------------------------------------------------------------------------
# The targets.

def serve(folder):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://127.0.0.1:{server.server_address[1]}/index.html'


def open_target():
    if mode == 'desktop':
        return start([target], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), None
    server, url = serve(target)
    profile = os.path.join(work, 'profile')
    os.makedirs(profile)
    if mode == 'firefox':
        with open(os.path.join(profile, 'user.js'), 'w') as f:
            for pref, value in [('browser.shell.checkDefaultBrowser', 'false'),
                                ('browser.startup.homepage_override.mstone', '"ignore"'),
                                ('browser.aboutwelcome.enabled', 'false'),
                                ('datareporting.policy.dataSubmissionEnabled', 'false'),
                                ('toolkit.telemetry.reportingpolicy.firstRun', 'false'),
                                ('browser.startup.page', '0'),
                                ('browser.startup.homepage', '"about:blank"'),
                                ('browser.newtabpage.enabled', 'false'),
                                ('startup.homepage_welcome_url', '""'),
                                ('startup.homepage_welcome_url.additional', '""'),
                                ('browser.startup.firstrunSkipsHomepage', 'true'),
                                ('browser.tabs.warnOnClose', 'false'),
                                ('browser.sessionstore.resume_from_crash', 'false'),
                                ('app.update.enabled', 'false'),
                                ('accessibility.force_disabled', '0')]:
                f.write(f'user_pref("{pref}", {value});\n')
        argv = ['firefox-esr', '--no-remote', '--profile', profile, url]
    else:
        os.makedirs(os.path.join(profile, 'Default'))
        with open(os.path.join(profile, 'Default', 'Preferences'), 'w') as f:
            f.write('{"translate": {"enabled": false}, "browser": {"has_seen_welcome_page": true}}')
        argv = ['chromium', '--force-renderer-accessibility', '--user-data-dir=' + profile, '--no-first-run',
                '--no-default-browser-check', '--disable-translate', '--ozone-platform=x11', '--password-store=basic',
                '--disable-features=Translate', url]
        if os.geteuid() == 0:
            argv.insert(1, '--no-sandbox')  # Chromium's sandbox refuses root
    return start(argv, stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, 'browser.err'), 'w')), server


# ---------------------------------------------------------------------------

# The reader says the window, or the page by its own title or the form's
# caption (on a slow machine it may read the page before the program has
# named it, and may not say the focus).
SAID_AT_START = r'alfa' if mode == 'desktop' else r'Кеставин'


def program_up():
    """The program's window is there, named by the form's caption: in the
    page, the program has started and given the page its title."""
    return subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', r'Кеставин1\.0'], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


HELP_TITLE = 'Заряженная частица в магнитном поле'
PRESSES = [('10', 'Угол 10 градусов'), ('20', 'Угол 20 градусов'), ('30', 'Угол 30 градусов')]
MOTION = re.compile(r'винтовая линия, радиус \d+ пиксел\w*, шаг \d+ пиксел\w*, (вдоль|против) поля')


def show(what, lines):
    print('--', what, flush=True)
    for line in lines:
        print('   said:', line, flush=True)


def main():
    speech, log = make_session()
    speech.quiet_for(2)
    process, server = open_target()
    ours_said = []  # what was said of the program's own texts (all but the help document)
    try:
        # The window, or the page, as the reader says it, once the program is up.
        heard = speech.wait_for(SAID_AT_START, 90)
        check(wait_until(program_up, 60), "the program's window, named by the form's caption")
        heard += speech.settle(2, 20)
        show('window', heard)
        ours_said += heard
        check(any(re.search(SAID_AT_START, line) for line in heard), f'the reader says the window: {heard}')

        idle = speech.quiet_for(5)
        show('5 s of animation', idle)
        check(idle == [], f'nothing is said while the particle moves: {idle}')

        key('Tab')
        heard = speech.settle(1.5, 10)
        show('Tab', heard)
        ours_said += heard
        for number, sentence in PRESSES:
            key('space')
            heard = speech.wait_for(sentence, 6)
            heard += speech.settle(1.0, 5)
            show('press of alfa+', heard)
            ours_said += heard
            answers = [line for line in heard if sentence in line]
            check(len(answers) == 1, f'"{sentence}" said once after the press: {heard}')
            check(all(MOTION.search(line) for line in answers), f'the answer says the motion: {answers}')
            check(not any(re.fullmatch(r'\s*' + number + r'\s*', line) for line in heard),
                  f'no bare number said: {heard}')

        idle = speech.quiet_for(5)
        show('5 s of animation at 30 degrees', idle)
        check(idle == [], f'nothing is said while the particle moves: {idle}')

        # The view menu from the keyboard: the desktop's menu bar takes Alt,
        # the page's F10 (the browser keeps Alt for its own).
        key('alt' if mode == 'desktop' else 'F10')
        heard = speech.settle(1.5, 10)
        for _ in range(2):
            key('Down')
            heard += speech.settle(1.0, 10)
        show('the view menu', heard)
        ours_said += heard
        check(any(re.search(r'Неподвижный заряд.*\bвыбрано|^выбрано', line) for line in heard)
              and any(re.search(r'Неподвижное поле.*не выбрано|^не выбрано', line) for line in heard),
              f'the views are said as choices, the other one "не выбрано": {heard}')
        key('Return')
        heard = speech.wait_for(r'^Неподвижное поле\.?$', 6)
        heard += speech.settle(1.0, 5)
        show('the view chosen', heard)
        ours_said += heard
        check(sum(1 for line in heard if re.fullmatch(r'Неподвижное поле\.?', line)) == 1,
              f'the view chosen is said by its name, once: {heard}')

        # The help: its title once it opens, then the text a line at a time,
        # never the whole topic at once; its links by Tab; in the page its
        # table as a table; Escape back to the control it came from.
        key('F1')
        heard = speech.wait_for(HELP_TITLE, 10)
        heard += speech.settle(1.5, 20)
        show('F1', heard)
        check(any(HELP_TITLE in line for line in heard[:3]), f"F1 is answered by the help's title: {heard}")
        check(all(len(line) < 200 for line in heard), f'the topic is not read out at once: {heard}')
        heard_f1 = heard
        key('Down')
        heard = speech.settle(1.5, 10)
        heard_down = heard
        show('Down', heard)
        check(any(line.startswith('Кеставин показывает') and len(line) < 120 for line in heard),
              f"Down reads the topic's first line: {heard}")
        key('Tab')
        heard = speech.settle(1.5, 10)
        show('Tab', heard)
        check(any(re.fullmatch(r'Вопросы и задания,? ссылка\.?', line) for line in heard),
              f'Tab reaches the first link, said by its text: {heard}')
        help_said = heard_f1 + heard_down + heard
        if mode == 'desktop':
            # The table, a line at a time down its first column, then along
            # its head from the first cell to the second: each cell by
            # itself, never two run together.
            for _ in range(40):
                key('Down')
                heard = speech.settle(1.0, 10)
                help_said += heard
                if any(re.fullmatch(r'Особые углы\.?', line) for line in heard):
                    break
            show('Down to the table', heard)
            check(any(re.fullmatch(r'Особые углы\.?', line) for line in heard),
                  f"Down reaches the table's heading: {heard}")
            cells = []
            for name in ['Down', 'Down', 'Up', 'End', 'Right', 'Right', 'ctrl+Right', 'ctrl+Right']:
                key(name)
                heard = speech.settle(1.0, 10)
                show(name, heard)
                cells.append(heard)
                help_said += heard
            check(any(line.rstrip(' .') == 'α' for line in cells[0])
                  and any(line.rstrip(' .') == '0°' for line in cells[1]),
                  f'Down reads the head cell, then the next row\'s first cell, each alone: {cells[:2]}')
            joined = [line for said in cells for line in said if 'α' in line and 'что' in line]
            check(joined == [], f'no two cells said as one: {joined}')
            # Orca says the word Ctrl+Right passed over, or, when it took the
            # move for one by a character (seen on a loaded machine), the
            # character it landed on: the word's first letter.
            reached = lambda said: any(line.rstrip(' .') in ('видно', 'в') for heard in said for line in heard)
            words = cells[3:]
            if not reached(cells[4:]):
                # On a loaded machine Orca now and then reads the word at the
                # caret after the move (blank, "пустое") instead of the word
                # passed over: back over both words, and across them again.
                for name in ['ctrl+Left', 'ctrl+Left', 'ctrl+Right', 'ctrl+Right']:
                    key(name)
                    heard = speech.settle(1.0, 10)
                    show(name, heard)
                    words.append(heard)
                    help_said += heard
            check(reached(words[1:]), f"the words of the next cell are reached by Right and Ctrl+Right: {words}")
        marks = [line for line in help_said if '\ufdd0' in line or '\ufdd1' in line]
        check(marks == [], f"no table marks (U+FDD0, U+FDD1) in what is said of the help: {marks}")
        if mode != 'desktop':
            key('t')  # the reader's key to the next table
            heard = speech.settle(1.5, 10)
            show('t', heard)
            check(any(re.search(r'таблица с \d+ строками', line) for line in heard)
                  and any('заголовок столбца' in line for line in heard),
                  f'the help holds a table with header cells: {heard}')
        key('Escape')
        heard = speech.settle(2, 10)
        show('Escape', heard)
        ours_said += heard
        check(any(re.match(r'alfa(\+| -) ', line) for line in heard),
              f'closing the help is answered by the control the focus returns to: {heard}')

        signs = [line for line in ours_said if '°' in line or '%' in line]
        check(signs == [], f'no "°" or "%" in what was said of the program: {signs}')
    finally:
        if server:
            server.shutdown()


def listen_to(steps):
    """By hand: presses each key named (xdotool's names; "sleepN" waits N
    seconds) and prints what is said after it, judging nothing."""
    speech, log = make_session()
    speech.quiet_for(2)
    process, server = open_target()
    try:
        heard = speech.wait_for(SAID_AT_START, 90)
        wait_until(program_up, 60)
        show('window', heard + speech.settle(2, 20))
        for step in steps:
            if step.startswith('sleep'):
                time.sleep(float(step[5:]))
                continue
            key(step)
            show(step, speech.settle(1.5, 20))
        failures.append('listened by hand: judged nothing')
    finally:
        if server:
            server.shutdown()


try:
    if len(sys.argv) > 3:
        listen_to(sys.argv[3:])
    else:
        main()
finally:
    stop_all()
    if os.environ.get("KESTAVIN_LISTEN_KEEP"):
        shutil.copy(os.path.join(work, "orca.log"), os.environ["KESTAVIN_LISTEN_KEEP"])
    shutil.rmtree(work, ignore_errors=True)
print('FAILED' if failures else 'passed', flush=True)
sys.exit(1 if failures else 0)
