// covert-page.js -- the page around the program: its options from the query string, the
// start on a click (a browser lets sound play only after one), whole-number scaling,
// fullscreen, the controls table with key bindings kept in the browser's storage, and the
// keyboard and gamepad reading that the web device (device/sdl_web.cpp) asks for.
'use strict';

// The program's options from the page's query string (search: location.search, href:
// the page's address): ?warp=1&frames=300&headless&trace is --warp 1 --frames 300
// --headless --trace -. input=NAME names a button script served beside the page, which
// the page fetches into the program's /input folder; given twice, the last one counts, as
// on the desktop's command line. Returns the arguments, the files the run writes (for the
// page to offer), and the script's address and path in the program's files (or null).
// Kept apart from the page, so it runs under Node.js too (tests/web/query_test.js).
function parseQuery(search, href) {
  var INPUT_DIR = '/input';
  var result = { args: [], outputs: [], inputUrl: null, inputPath: null };
  var page = new URL(href);
  new URLSearchParams(search).forEach(function (value, key) {
    if (key === 'input') {
      var url = null;
      try {
        if (value !== '') url = new URL(value, href);
      } catch (e) {
        url = null;   // not an address: the program says it cannot read it
      }
      if (url && url.origin === page.origin) {
        var base = url.pathname.replace(/^.*\//, '') || 'input';
        value = INPUT_DIR + '/' + base;
        result.inputUrl = url;
        result.inputPath = value;
      } else {
        result.inputUrl = null;
        result.inputPath = null;
      }
    }
    result.args.push('--' + key);
    if (value !== '') result.args.push(value);
    else if (key === 'trace') result.args.push('-');
    if ((key === 'record' && value !== '') || (key === 'trace' && value !== '' && value !== '-')) result.outputs.push(value);
    if (key === 'screenshot' && value.indexOf(':') > 0) result.outputs.push(value.slice(value.indexOf(':') + 1));
  });
  return result;
}

if (typeof module === 'object' && module.exports) module.exports = { parseQuery: parseQuery };

if (typeof window === 'object') (function () {
  var SCREEN_W = 320, SCREEN_H = 240;
  var STORAGE_KEY = 'covert.settings';
  var CONFIG_HOME = '/config';                     // XDG_CONFIG_HOME of the program
  var SETTINGS_FILE = CONFIG_HOME + '/covert/settings.ini';

  // The handheld buttons in the device's numbering, with their setting names.
  var BUTTON_NAMES = ['up', 'upleft', 'left', 'downleft', 'down', 'downright', 'right', 'upright',
                      'start', 'select', 'l', 'r', 'a', 'b', 'x', 'y', 'volup', 'voldown'];
  // The controls table: button number, label, what it does, default gamepad input.
  var TABLE = [
    [0, 'up', 'stand up from crawling', 'd-pad or left stick up'],
    [4, 'down', 'crawl', 'd-pad or left stick down'],
    [2, 'left', 'walk; previous menu item', 'd-pad or left stick left'],
    [6, 'right', 'walk; next menu item', 'd-pad or left stick right'],
    [7, 'up-right', 'diagonal (or two arrows together)', ''],
    [1, 'up-left', 'diagonal', ''],
    [5, 'down-right', 'diagonal', ''],
    [3, 'down-left', 'diagonal', ''],
    [12, 'A', 'jump (again in the air: double jump); take a menu item', 'bottom face button'],
    [14, 'X', 'fire: a strike unarmed, a shot with ammunition', 'left face button'],
    [13, 'B', 'take a menu item', 'right face button'],
    [15, 'Y', '', 'top face button'],
    [10, 'L', '', 'left shoulder'],
    [11, 'R', '', 'right shoulder'],
    [8, 'START', 'back to the main menu', 'start'],
    [9, 'SELECT', '', 'back / select'],
    [16, 'volume up', 'the game\'s own volume', ''],
    [17, 'volume down', 'the game\'s own volume', '']
  ];

  // Key names as SDL 1.2 names them (the names of the settings file), for keys that are
  // found by their place on the keyboard (KeyboardEvent.code).
  var PLACED_KEYS = [
    ['up', 'ArrowUp'], ['down', 'ArrowDown'], ['left', 'ArrowLeft'], ['right', 'ArrowRight'],
    ['return', 'Enter'], ['enter', 'NumpadEnter'], ['tab', 'Tab'], ['space', 'Space'],
    ['backspace', 'Backspace'], ['escape', 'Escape'], ['delete', 'Delete'], ['insert', 'Insert'],
    ['home', 'Home'], ['end', 'End'], ['page up', 'PageUp'], ['page down', 'PageDown'],
    ['left shift', 'ShiftLeft'], ['right shift', 'ShiftRight'],
    ['left ctrl', 'ControlLeft'], ['right ctrl', 'ControlRight'],
    ['left alt', 'AltLeft'], ['right alt', 'AltRight'],
    ['left super', 'MetaLeft'], ['right super', 'MetaRight'],
    ['left meta', 'MetaLeft'], ['right meta', 'MetaRight'],
    ['caps lock', 'CapsLock'], ['numlock', 'NumLock'], ['scroll lock', 'ScrollLock'],
    ['pause', 'Pause'], ['print screen', 'PrintScreen'], ['menu', 'ContextMenu'],
    ['[.]', 'NumpadDecimal'], ['[/]', 'NumpadDivide'], ['[*]', 'NumpadMultiply'],
    ['[-]', 'NumpadSubtract'], ['[+]', 'NumpadAdd'], ['equals', 'NumpadEqual']
  ];
  for (var d = 0; d <= 9; ++d) PLACED_KEYS.push(['[' + d + ']', 'Numpad' + d]);
  for (var f = 1; f <= 15; ++f) PLACED_KEYS.push(['f' + f, 'F' + f]);
  var CODE_OF_NAME = {}, NAME_OF_CODE = {};
  PLACED_KEYS.forEach(function (k) {
    CODE_OF_NAME[k[0]] = k[1];
    if (!(k[1] in NAME_OF_CODE)) NAME_OF_CODE[k[1]] = k[0];
  });
  // Keys that type a character are named by the character, as SDL 1.2 names them: the
  // character without Shift. Where the browser gives the shifted one, the US layout says
  // which key it was.
  var US_SHIFTED = {
    Backquote: ['`', '~'], Minus: ['-', '_'], Equal: ['=', '+'], BracketLeft: ['[', '{'],
    BracketRight: [']', '}'], Backslash: ['\\', '|'], Semicolon: [';', ':'], Quote: ['\'', '"'],
    Comma: [',', '<'], Period: ['.', '>'], Slash: ['/', '?'], Digit1: ['1', '!'],
    Digit2: ['2', '@'], Digit3: ['3', '#'], Digit4: ['4', '$'], Digit5: ['5', '%'],
    Digit6: ['6', '^'], Digit7: ['7', '&'], Digit8: ['8', '*'], Digit9: ['9', '('], Digit0: ['0', ')']
  };

  function isCharacterName(name) {
    return name.length === 1 && name > ' ' && name <= '~' && !(name >= 'A' && name <= 'Z');
  }
  function keyKnown(name) {
    return name in CODE_OF_NAME || name === 'comma' || isCharacterName(name);
  }
  // The SDL 1.2 name of the key of a key event, or null for keys the game cannot bind.
  function keyNameOf(event) {
    if (event.code in NAME_OF_CODE) return NAME_OF_CODE[event.code];
    var key = event.key;
    if (typeof key !== 'string' || key.length !== 1) return null;
    var us = US_SHIFTED[event.code];
    if (event.shiftKey && us && us[1] === key) key = us[0];
    key = key.toLowerCase();
    return isCharacterName(key) ? key : null;
  }
  // A name of the settings text, as keyNameOf gives it.
  function bindingName(name) {
    return name === 'comma' ? ',' : name;
  }
  function settingsName(name) {
    return name === ',' ? 'comma' : name;
  }

  var page = {
    state: 'loading',      // loading, ready, running, ended
    frames: 0,             // pictures shown so far (the program's presentations)
    readyMs: null,         // performance.now() when the page could start the game
    startedMs: null,       // ... when the program was started
    firstPictureMs: null,  // ... when the first picture was shown
    exitStatus: null,
    args: [],
    outputs: []
  };
  window.covertPage = page;

  var keyBindings = {};    // key name -> handheld button bits
  var heldByCode = {};     // KeyboardEvent.code -> bits held by that key
  var tapped = 0;          // bits pressed since the last poll
  var rebinding = null;    // table row waiting for a key

  // ---- options from the query string ----
  var query = parseQuery(window.location.search, window.location.href);
  page.args = query.args;
  page.outputs = query.outputs;
  var inputUrl = query.inputUrl;
  var inputPath = query.inputPath;
  var headless = page.args.indexOf('--headless') >= 0;

  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var startButton = document.getElementById('start');
  var statusText = document.getElementById('status');

  function setStatus(text) {
    statusText.textContent = text;
  }

  // ---- whole-number scaling ----
  function layout() {
    var full = document.fullscreenElement === stage;
    var ratio = window.devicePixelRatio || 1;
    // In the page: room for its margins (8 px a side) and the bar under the picture.
    var width = full ? window.innerWidth : document.documentElement.clientWidth - 16;
    var height = full ? window.innerHeight : window.innerHeight - 56;
    // Whole device pixels per game pixel, at least one.
    var scale = Math.max(1, Math.floor(Math.min(width * ratio / SCREEN_W, height * ratio / SCREEN_H)));
    canvas.style.width = (SCREEN_W * scale / ratio) + 'px';
    canvas.style.height = (SCREEN_H * scale / ratio) + 'px';
    page.scale = scale;
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // ---- pause: P or leaving the page; a key (or a click on the picture) resumes ----
  var MODIFIER_KEYS = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'];
  page.paused = false;
  function pause() {
    if (page.state !== 'running' || headless || page.paused) return;
    page.paused = true;
    setStatus('Paused: press a key to play on.');
  }
  function resume() {
    page.paused = false;
    setStatus('Playing.');
  }
  window.addEventListener('pointerdown', function (event) {
    if (page.paused && stage.contains(event.target)) resume();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pause();
  });

  // ---- keyboard ----
  function releaseKeys() {
    heldByCode = {};
  }
  window.addEventListener('keydown', function (event) {
    if (rebinding) {
      finishRebinding(event);
      return;
    }
    if (page.state !== 'running') return;
    if (page.paused) {
      // The key that resumes is the player's to the page, not a press for the game.
      if (MODIFIER_KEYS.indexOf(event.key) < 0) {
        event.preventDefault();
        if (!event.repeat) resume();
      }
      return;
    }
    if (event.code === 'KeyP' && !event.ctrlKey && !event.altKey && !event.metaKey && !headless) {
      event.preventDefault();
      pause();
      return;
    }
    if (event.key === 'Enter' && event.altKey) {
      // The shell's, as on the desktop: not a START press.
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    var name = keyNameOf(event);
    var bits = name === null ? 0 : keyBindings[name] || 0;
    if (!bits) return;
    event.preventDefault();
    heldByCode[event.code] = bits;
    tapped |= bits;
  });
  window.addEventListener('keyup', function (event) {
    if (event.code in heldByCode) {
      delete heldByCode[event.code];
      event.preventDefault();
    }
  });
  window.addEventListener('blur', function () {
    releaseKeys();
    pause();
  });

  // ---- gamepads ----
  function padState(pad) {
    function pressed(n) {
      var b = pad.buttons[n];
      return b ? (typeof b === 'object' ? b.pressed : b > 0.5) : false;
    }
    function axis(v) {
      return Math.round(Math.max(-1, Math.min(1, v || 0)) * 32767);
    }
    if (pad.mapping === 'standard') {
      // As Linux numbers an ordinary pad: A B X Y, shoulders, back, start, guide, the
      // sticks' buttons; the d-pad as hat 0 (up 1, right 2, down 4, left 8); the triggers
      // as axes 2 and 5, at rest -32767.
      var order = [0, 1, 2, 3, 4, 5, 8, 9, 16, 10, 11];
      var trigger = function (n) { return axis(pad.buttons[n] ? pad.buttons[n].value * 2 - 1 : -1); };
      return {
        buttons: order.map(pressed),
        axes: [axis(pad.axes[0]), axis(pad.axes[1]), trigger(6), axis(pad.axes[2]), axis(pad.axes[3]), trigger(7)],
        hat: (pressed(12) ? 1 : 0) | (pressed(15) ? 2 : 0) | (pressed(13) ? 4 : 0) | (pressed(14) ? 8 : 0)
      };
    }
    var buttons = [];
    for (var n = 0; n < pad.buttons.length; ++n) buttons.push(pressed(n));
    return { buttons: buttons, axes: Array.prototype.map.call(pad.axes, axis), hat: null };
  }
  function readPad() {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i)
      if (pads[i] && pads[i].connected !== false) return padState(pads[i]);
    return null;
  }

  // ---- the device's side (device/sdl_web.cpp) ----
  var web = {
    keyKnown: keyKnown,
    keysBegin: function () { keyBindings = {}; },
    bindKey: function (name, button) {
      name = bindingName(name);
      keyBindings[name] = (keyBindings[name] || 0) | (1 << button);
    },
    keyButtons: function () {
      var bits = tapped;
      for (var code in heldByCode) bits |= heldByCode[code];
      tapped = 0;
      return bits;
    },
    readPad: readPad,
    paused: function () { return page.paused; },
    presented: function (frame) {
      page.frames = frame;
      if (page.firstPictureMs === null) {
        page.firstPictureMs = performance.now();
        layout();
      }
    }
  };

  // ---- key bindings: the settings text in the browser's storage ----
  function storedSettings() {
    try {
      return window.localStorage.getItem(STORAGE_KEY);
    } catch (e) {
      return null;   // storage switched off: the defaults, every time
    }
  }
  function storeSettings(text) {
    try {
      if (text === null) window.localStorage.removeItem(STORAGE_KEY);
      else window.localStorage.setItem(STORAGE_KEY, text);
    } catch (e) {
      setStatus('This browser keeps no settings: the keys last until the page is left.');
    }
  }
  var settingsText = null;   // the text in force
  function defaultSettings() {
    return Module.ccall('covert_default_settings', 'string', [], []);
  }
  function applySettings(text) {
    settingsText = text;
    Module.ccall('covert_bind_keys', 'number', ['string'], [text]);
    showBindings();
  }
  // The text with one button's key line replaced (or added).
  function withKeyLine(text, button, keyName) {
    var line = 'key_' + BUTTON_NAMES[button] + ' = ' + settingsName(keyName);
    var pattern = new RegExp('^[ \\t]*key_' + BUTTON_NAMES[button] + '[ \\t]*=.*$', 'mg');
    if (pattern.test(text)) {
      var first = true;
      return text.replace(pattern, function () {
        if (!first) return '';
        first = false;
        return line;
      });
    }
    return text.replace(/\n?$/, '\n') + line + '\n';
  }

  // How the table shows a key: keypad keys as such, letters as printed on the keys.
  function keyLabel(name) {
    var keypad = /^\[(.+)\]$/.exec(name);
    if (keypad) return 'keypad ' + keypad[1];
    if (name === 'enter') return 'keypad Enter';
    if (name === 'return') return 'Enter';
    if (name === 'equals') return 'keypad =';
    if (name.length === 1) return name.toUpperCase();
    return name.replace(/(^| )([a-z])/g, function (m, space, letter) { return space + letter.toUpperCase(); });
  }
  function keysOf(button) {
    var labels = [];
    for (var name in keyBindings)
      if (keyBindings[name] & (1 << button)) labels.push(keyLabel(name));
    return labels.length ? labels.join(', ') : 'none';
  }
  function showBindings() {
    var body = document.getElementById('bindings');
    if (!body.rows.length) {
      TABLE.forEach(function (entry) {
        var row = body.insertRow();
        row.dataset.button = entry[0];
        row.insertCell().textContent = entry[1];
        row.insertCell().textContent = entry[2];
        row.insertCell().className = 'keys';
        var change = document.createElement('button');
        change.type = 'button';
        change.textContent = 'change';
        change.addEventListener('click', function () { startRebinding(row); });
        row.insertCell().appendChild(change);
        row.insertCell().textContent = entry[3];
      });
    }
    Array.prototype.forEach.call(body.rows, function (row) {
      if (row !== rebinding) row.cells[2].textContent = keysOf(Number(row.dataset.button));
    });
  }
  function startRebinding(row) {
    if (rebinding) rebinding.classList.remove('waiting');
    rebinding = row;
    row.classList.add('waiting');
    row.cells[2].textContent = 'press a key (Esc: keep)';
  }
  function finishRebinding(event) {
    var name = keyNameOf(event);
    if (name === null && event.key !== 'Escape') return;   // a key the game cannot read
    event.preventDefault();
    var row = rebinding;
    rebinding = null;
    row.classList.remove('waiting');
    if (event.key !== 'Escape') {
      var text = withKeyLine(settingsText, Number(row.dataset.button), name);
      storeSettings(text);
      applySettings(text);
    }
    showBindings();
  }
  document.getElementById('default-keys').addEventListener('click', function () {
    storeSettings(null);
    applySettings(defaultSettings());
  });

  // ---- the program ----
  function listOutputs() {
    var list = document.getElementById('file-list');
    page.outputs.forEach(function (path) {
      // Only files: an output that names a folder was refused by the program already.
      var file = Module.FS.analyzePath(path);
      if (!file.exists || !file.object || !Module.FS.isFile(file.object.mode)) return;
      var blob = new Blob([Module.FS.readFile(path)]);
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = path.replace(/^.*\//, '');
      link.textContent = link.download;
      list.appendChild(document.createElement('li')).appendChild(link);
      document.getElementById('files').hidden = false;
    });
  }

  function run() {
    page.startedMs = performance.now();
    page.state = 'running';
    startButton.hidden = true;
    setStatus(headless ? 'Running headless: see the console.' : 'Playing.');
    Module.callMain(page.args);
  }

  function ready() {
    page.readyMs = performance.now();
    var text = storedSettings();
    applySettings(text === null ? defaultSettings() : text);
    if (text !== null) {
      Module.FS.mkdirTree(CONFIG_HOME + '/covert');
      Module.FS.writeFile(SETTINGS_FILE, text);
    }
    var fetchInput = inputUrl ? fetch(inputUrl).then(function (response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function (bytes) {
      Module.FS.mkdirTree(inputPath.slice(0, inputPath.lastIndexOf('/')));
      Module.FS.writeFile(inputPath, new Uint8Array(bytes));
    }).catch(function (error) {
      // The program says that it cannot read the script, as on the desktop.
      console.error('covert: cannot load ' + inputUrl.href + ': ' + error.message);
    }) : Promise.resolve();
    fetchInput.then(function () {
      if (headless) {
        run();
        return;
      }
      page.state = 'ready';
      startButton.disabled = false;
      startButton.textContent = 'Click to start';
      setStatus('Ready.');
      startButton.addEventListener('click', run, { once: true });
    });
  }

  window.Module = {
    canvas: canvas,
    // Keys go through this page, not through the SDL emulation's own listeners.
    doNotCaptureKeyboard: true,
    // Every frame is drawn whole: no need to read the canvas back on each lock.
    screenIsReadOnly: true,
    // Sounds are decoded from the data package when played.
    noAudioDecoding: true,
    noInitialRun: true,
    covertWeb: web,
    print: function (line) { console.log(line); },
    printErr: function (line) { console.error(line); },
    preRun: [function () { Module.ENV.XDG_CONFIG_HOME = CONFIG_HOME; }],
    onRuntimeInitialized: ready,
    onExit: function (status) {
      page.state = 'ended';
      page.exitStatus = status;
      setStatus(status === 0 ? 'The game has ended.' : 'The program ended with status ' + status + ' (see the console).');
      listOutputs();
    },
    onAbort: function (what) {
      page.state = 'ended';
      page.exitStatus = 'abort';
      setStatus('The program stopped: ' + what);
    },
    // Download progress of the data package.
    setStatus: function (text) { if (text && page.state === 'loading') setStatus(text); }
  };
})();
