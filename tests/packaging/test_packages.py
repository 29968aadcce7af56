"""The Debian packages as a user gets them: made by CPack from this build, checked with dpkg-deb,
lintian, appstreamcli, desktop-file-validate and man, unpacked with dpkg-deb -x into a temporary
root (never installed on the machine) that is then read only, and run from there on a virtual
screen with temporary homes:
- the terminal finds its shipped files, writes its state only in the user's installation below
  the home, and ends cleanly on SIGTERM; a file of the user's installation takes precedence over
  the shipped one;
- the demo command brings up zord and the terminal through the launcher, whose update lands in the
  demo installation; the terminal logs in as MN2001, and when it crashes zord ends with it;
- nothing below the unpacked root changes.

Usage: test_packages.py CPACK BUILD_DIR
"""

import glob
import hashlib
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

CPACK, BUILD_DIR = sys.argv[1:3]
PACKAGES = ('zor', 'zor-sandbox')
# The login window: frameless, 400 x 300, its controls where ULogin places them.
AGREEMENT_BOX = (169, 200)
PASSWORD_FIELD = (235, 142)


def read(path):
    with open(path, encoding='utf-8') as text:
        return text.read()


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **options)


def tree_state(root):
    """Every path below root with its kind, mode and content digest."""
    state = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            digest = ''
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, 'rb') as content:
                    digest = hashlib.sha256(content.read()).hexdigest()
            state[os.path.relpath(path, root)] = (status.st_mode, digest)
    return state


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError('waited in vain for ' + what)


def children(pid):
    """The processes whose parent is pid, with the program each runs."""
    found = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
            if int(fields[1]) == pid:
                found[int(entry)] = os.readlink(f'/proc/{entry}/exe')
        except (OSError, IndexError):
            continue
    return found


def end_programs_below(root):
    """Kills what still runs a program of the unpacked root: a failed case leaves nothing behind."""
    for entry in os.listdir('/proc'):
        try:
            if entry.isdigit() and os.readlink(f'/proc/{entry}/exe').startswith(root + os.sep):
                os.kill(int(entry), signal.SIGKILL)
        except OSError:
            continue


def alive(pid):
    try:
        with open(f'/proc/{pid}/stat') as stat:
            return stat.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


class VirtualScreen:
    """An Xvfb of the test's own, on a display number the server picks."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
                                       pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, encoding='ascii') as display:
            self.display = ':' + display.readline().strip()

    def stop(self):
        self.server.terminate()
        self.server.wait(timeout=30)

    def xdotool(self, *arguments):
        return run(['xdotool', *arguments], env=dict(os.environ, DISPLAY=self.display), check=True).stdout

    def login_window(self):
        """The login window once it shows: its id and its left and top edges on the screen."""
        window = self.xdotool('search', '--sync', '--onlyvisible', '--name', '^登录$').split()[0]
        geometry = dict(line.split('=') for line in self.xdotool('getwindowgeometry', '--shell', window).split())
        return window, int(geometry['X']), int(geometry['Y'])

    def click(self, left, top, point):
        self.xdotool('mousemove', '--sync', str(left + point[0]), str(top + point[1]), 'click', '1')


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        made = os.path.join(cls.folder, 'made')
        subprocess.run([CPACK, '-G', 'DEB', '-B', made, '--config', os.path.join(BUILD_DIR, 'CPackConfig.cmake')],
                       check=True, stdout=subprocess.DEVNULL)
        cls.debs = {}
        for deb in glob.glob(os.path.join(made, '*.deb')):
            cls.debs[run(['dpkg-deb', '--field', deb, 'Package']).stdout.strip()] = deb
        cls.root = os.path.join(cls.folder, 'root')
        for deb in cls.debs.values():
            subprocess.run(['dpkg-deb', '-x', deb, cls.root], check=True)
        # As /usr is to a user: nothing below it is writable.
        subprocess.run(['chmod', '-R', 'a-w', cls.root], check=True)
        cls.unpacked = tree_state(cls.root)
        cls.screen = VirtualScreen()

    @classmethod
    def tearDownClass(cls):
        cls.screen.stop()
        subprocess.run(['chmod', '-R', 'u+w', cls.folder], check=True)
        shutil.rmtree(cls.folder)

    def tearDown(self):
        end_programs_below(self.root)

    def program(self, name):
        return os.path.join(self.root, 'usr', 'bin', name)

    def home(self):
        """A fresh home with a private runtime folder, and the environment of a user there."""
        home = tempfile.mkdtemp(dir=self.folder)
        runtime = os.path.join(home, 'run')
        os.mkdir(runtime, 0o700)
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith(('XDG_', 'ZOR_', 'QT_')) and name not in ('WAYLAND_DISPLAY', 'HOME')}
        environment.update(HOME=home, XDG_RUNTIME_DIR=runtime, DISPLAY=self.screen.display)
        return home, environment

    def test_control_fields_and_versions(self):
        self.assertEqual(sorted(self.debs), sorted(PACKAGES))
        version = run(['dpkg-deb', '--field', self.debs['zor'], 'Version']).stdout.strip()
        for program in ('zor', 'client', 'zord', 'zor-demo'):
            with self.subTest(program):
                self.assertEqual(run([self.program(program), '--version']).stdout, f'{program} {version}\n')
        for package, deb in self.debs.items():
            with self.subTest(package):
                fields = run(['dpkg-deb', '--field', deb, 'Maintainer', 'Description', 'Depends']).stdout
                self.assertRegex(fields, r'Maintainer: .+ <.+@.+>')
                self.assertRegex(fields, r'Description: \S.*\n( \S.*\n){3,}', 'a summary and a long description')
                self.assertIn('libqt6core6', fields, 'dependencies from dpkg-shlibdeps')
        self.assertIn(f'zor (= {version})', run(['dpkg-deb', '--field', self.debs['zor-sandbox'], 'Depends']).stdout)

    def test_contents(self):
        expected = {
            'zor': ['usr/bin/zor', 'usr/bin/client', 'usr/share/zor/LGpack.lg', 'usr/share/zor/Chart.ind',
                    'usr/share/zor/alert.wav', 'usr/share/zor/manual/zh.html', 'usr/share/applications/zor-client.desktop',
                    'usr/share/applications/zor.desktop', 'usr/share/icons/hicolor/scalable/apps/zor.svg',
                    'usr/share/metainfo/org.example.zor.metainfo.xml', 'usr/share/man/man1/zor.1.gz',
                    'usr/share/man/man1/client.1.gz', 'usr/share/doc/zor/copyright', 'usr/share/doc/zor/changelog.gz'],
            'zor-sandbox': ['usr/bin/zord', 'usr/bin/zor-demo', 'usr/share/applications/zor-demo.desktop',
                            'usr/share/man/man1/zord.1.gz', 'usr/share/man/man1/zor-demo.1.gz',
                            'usr/share/zor-sandbox/sysinfo.txt', 'usr/share/zor-sandbox/update/zor.cds',
                            'usr/share/doc/zor-sandbox/copyright', 'usr/share/doc/zor-sandbox/changelog.gz'],
        }
        for package, paths in expected.items():
            listed = [line.split()[-1].lstrip('./') for line in run(['dpkg-deb', '--contents', self.debs[package]]).stdout.splitlines()]
            with self.subTest(package):
                self.assertEqual([path for path in paths if path not in listed], [])
                self.assertEqual([path for path in listed if not path.startswith('usr/') and path], [])
                self.assertEqual([path for path in listed if path.startswith(('usr/local', 'usr/share/zor/sysinfo'))], [])
        for program in ('zor', 'client', 'zord', 'zor-demo'):
            with self.subTest(program):
                self.assertNotIn('.symtab', run(['readelf', '-S', '--wide', self.program(program)]).stdout, 'stripped')

    def test_lintian_finds_no_error_or_warning(self):
        checked = run(['lintian', '--fail-on', 'error,warning', *self.debs.values()])
        self.assertEqual((checked.returncode, re.findall(r'^[EW]: .*', checked.stdout, re.M)), (0, []))

    def test_metainfo_entries_and_manual_pages(self):
        share = os.path.join(self.root, 'usr', 'share')
        metainfo = os.path.join(share, 'metainfo', 'org.example.zor.metainfo.xml')
        validated = run(['appstreamcli', 'validate', '--no-net', '--pedantic', metainfo])
        self.assertEqual(validated.returncode, 0, validated.stdout)
        for entry in glob.glob(os.path.join(share, 'applications', '*.desktop')):
            with self.subTest(entry):
                checked = run(['desktop-file-validate', entry])
                self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ''))
        demo_entry = read(os.path.join(share, 'applications', 'zor-demo.desktop'))
        self.assertIn('Name=zor 演示\n', demo_entry)
        self.assertIn('Exec="/usr/bin/zor-demo"\n', demo_entry)
        for page in glob.glob(os.path.join(share, 'man', 'man1', '*.1.gz')):
            with self.subTest(page):
                shown = run(['man', '--warnings', '-E', 'UTF-8', '-l', page], env=dict(os.environ, MANWIDTH='80', LC_ALL='C.UTF-8'))
                self.assertEqual(shown.stderr, '')
                self.assertIn('NAME', shown.stdout)
                self.assertIn(os.path.basename(page)[:-len('.1.gz')], shown.stdout)

    def run_terminal(self, environment, user):
        """Runs the unpacked terminal of the user's installation `user` until its login window shows,
        then ends it as a session's end does."""
        os.makedirs(user, exist_ok=True)
        description = os.path.join(self.root, 'usr', 'share', 'zor-sandbox', 'sysinfo.txt')
        subprocess.run([os.path.join(BUILD_DIR, 'bin', 'sysinfo-tool'), 'create', description, os.path.join(user, 'sysinfo.qv')],
                       check=True, stdout=subprocess.DEVNULL)
        elsewhere = tempfile.mkdtemp(dir=self.folder)
        terminal = subprocess.Popen([self.program('zor'), '-REDUZ'], cwd=elsewhere, env=environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: run(['xdotool', 'search', '--onlyvisible', '--pid', str(terminal.pid), '--name', '^登录$'],
                                 env=environment).stdout, 60, 'the login window')
            terminal.send_signal(signal.SIGTERM)
            self.assertEqual(terminal.wait(timeout=60), 0, 'a clean end')
        finally:
            if terminal.poll() is None:
                terminal.kill()
        self.assertEqual(os.listdir(elsewhere), [], 'nothing in the working folder')

    def run_log(self, user):
        return ''.join(read(path) for path in glob.glob(os.path.join(user, 'log', '*_Log.txt')))

    def test_the_terminal_reads_the_shipped_files_and_writes_only_the_users_installation(self):
        home, environment = self.home()
        user = os.path.join(home, '.local', 'share', 'zor')
        self.run_terminal(environment, user)
        self.assertIn('[user]', read(os.path.join(user, 'zor.ini')), 'the login window kept its settings')
        for shipped in ('language pack', 'Chart.ind', 'alert.wav'):
            self.assertNotIn(shipped, self.run_log(user), 'the shipped file was read')
        self.assertEqual(tree_state(self.root), self.unpacked)

    def test_a_file_of_the_users_installation_takes_precedence(self):
        home, environment = self.home()
        environment['XDG_DATA_HOME'] = os.path.join(home, 'data')
        user = os.path.join(home, 'data', 'zor')
        os.makedirs(user)
        with open(os.path.join(user, 'LGpack.lg'), 'wb') as damaged:
            damaged.write(b'not a language pack')
        self.run_terminal(environment, user)
        self.assertIn('no readable language pack ' + os.path.join(user, 'LGpack.lg'), self.run_log(user))
        self.assertTrue(os.path.isfile(os.path.join(user, 'zor.ini')))
        self.assertFalse(os.path.exists(os.path.join(home, '.local', 'share', 'zor')), 'XDG_DATA_HOME is the place')

    def test_the_demo_trades_against_its_own_zord_that_ends_with_the_terminal(self):
        home, environment = self.home()
        output = os.path.join(home, 'zor-demo.txt')
        with open(output, 'w', encoding='utf-8') as said:
            demo = subprocess.Popen([self.program('zor-demo')], cwd=home, env=environment, stdout=said, stderr=subprocess.STDOUT)
        try:
            window, left, top = self.screen.login_window()
            servers = children(demo.pid)
            zord = [pid for pid, program in servers.items() if program == self.program('zord')]
            self.assertEqual(len(zord), 1, servers)
            self.screen.click(left, top, AGREEMENT_BOX)
            self.screen.click(left, top, PASSWORD_FIELD)
            self.screen.xdotool('type', '--delay', '20', '123456')
            self.screen.xdotool('key', 'Return')
            database = glob.glob(os.path.join(home, 'run', 'zor-demo.*', 'zord.db'))
            self.assertEqual(len(database), 1)
            wait_for(lambda: self.logged_in(database[0]), 60, 'the login as MN2001')

            installation = os.path.join(home, '.cache', 'zor-demo')
            for name in ('sysinfo.qv', 'sysinfomn.qv', 'MNcust.dat', 'Custom.ini', 'fxgz.rtf'):
                with self.subTest(name):
                    self.assertTrue(os.path.isfile(os.path.join(installation, name)), 'written or brought by the update')
            terminals = [pid for pid, program in children(demo.pid).items() if program == self.program('zor')]
            self.assertEqual(len(terminals), 1)
            os.kill(terminals[0], signal.SIGKILL)  # a crash
            self.assertEqual(demo.wait(timeout=60), 0)
            self.assertFalse(alive(zord[0]), 'zord ended with the terminal')
            self.assertEqual(glob.glob(os.path.join(home, 'run', 'zor-demo.*')), [])
        finally:
            if demo.poll() is None:
                demo.terminate()
                demo.wait(timeout=60)
            print(read(output))
        self.assertEqual(tree_state(self.root), self.unpacked)

    @staticmethod
    def logged_in(database):
        with sqlite3.connect(f'file:{database}?mode=ro', uri=True) as connection:
            return connection.execute("SELECT count(*) FROM sessions WHERE userid = 'MN2001'").fetchone()[0] > 0


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
