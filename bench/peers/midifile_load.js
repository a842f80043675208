const fs = require('fs');
const { parseMidi } = require('midi-file');
const midi = parseMidi(fs.readFileSync(process.argv[2]));
console.log(midi.tracks.reduce((n, t) => n + t.length, 0));
