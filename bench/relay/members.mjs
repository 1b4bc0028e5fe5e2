// The members' clients of the board relay benchmark, all in this one process,
// so that the service and the bare relay are measured with the same clients.
// The argument names a JSON file that says what to do ("mode"):
//
//   latency  Opens a connection per member of "joins" (a join frame to send
//            first and wait for the join to be synced, or null for none),
//            prints "ready", and on the line "go" lets member "writer" send
//            the frames of "strokes" one every "intervalMs". Times each op
//            frame from just before its send to its arrival at every other
//            member, found by its "id", and prints {"latencies": [ms...],
//            "expected": n}.
//   join     Joins with "join" "repetitions" times on fresh connections and
//            times each from the send to the synced frame; prints {"times":
//            [ms...]} and writes the last join's frames to "framesFile".
//   forward  Opens two connections; one sends the frames of "framesFile",
//            "repetitions" times, and each time is timed until the other has
//            the last one; prints {"times": [ms...]}.
import { readFileSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { performance } from 'node:perf_hooks';
import WebSocket from 'ws';

const config = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const kMaxPayload = 64 * 1024 * 1024;
const idPattern = /"id":"([^"]+)"/;

function open(url) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url, { perMessageDeflate: false, maxPayload: kMaxPayload });
    socket.once('open', () => resolve(socket));
    socket.once('error', reject);
  });
}

// Sends the join frame and resolves with the frames received up to the synced one.
function join(socket, frame) {
  return new Promise((resolve) => {
    const frames = [];
    const onMessage = (data) => {
      const text = data.toString();
      frames.push(text);
      if (text.startsWith('{"t":"synced"')) {
        socket.off('message', onMessage);
        resolve(frames);
      }
    };
    socket.on('message', onMessage);
    socket.send(frame);
  });
}

function until(condition, timeoutMs) {
  return new Promise((resolve) => {
    const start = performance.now();
    const check = () => {
      if (condition() || performance.now() - start > timeoutMs)
        resolve();
      else
        setTimeout(check, 5);
    };
    check();
  });
}

function nextLine(lines) {
  return new Promise((resolve) => lines.once('line', resolve));
}

async function latency() {
  const sockets = [];
  for (const frame of config.joins) {
    const socket = await open(config.url);
    if (frame !== null)
      await join(socket, frame);
    sockets.push(socket);
  }
  const sentAt = new Map();
  const latencies = [];
  sockets.forEach((socket, index) => {
    if (index === config.writer)
      return;
    socket.on('message', (data) => {
      const text = data.toString();
      if (!text.startsWith('{"t":"op"'))
        return;
      const match = idPattern.exec(text);
      const sent = match && sentAt.get(match[1]);
      if (sent !== undefined)
        latencies.push(performance.now() - sent);
    });
  });
  const lines = createInterface({ input: process.stdin });
  console.log('ready');
  await nextLine(lines);

  const writer = sockets[config.writer];
  const start = performance.now();
  for (let i = 0; i < config.strokes.length; ++i) {
    // On a schedule from the start, so that a late tick does not shift the rest.
    const wait = start + i * config.intervalMs - performance.now();
    if (wait > 0)
      await new Promise((resolve) => setTimeout(resolve, wait));
    const frame = config.strokes[i];
    sentAt.set(idPattern.exec(frame)[1], performance.now());
    writer.send(frame);
  }
  const expected = config.strokes.length * (sockets.length - 1);
  await until(() => latencies.length >= expected, 20000);
  console.log(JSON.stringify({ latencies, expected }));
  lines.close();
  for (const socket of sockets)
    socket.terminate();
}

async function timedJoins() {
  const times = [];
  let frames = [];
  for (let i = 0; i < config.repetitions; ++i) {
    const socket = await open(config.url);
    const start = performance.now();
    frames = await join(socket, config.join);
    times.push(performance.now() - start);
    socket.terminate();
  }
  writeFileSync(config.framesFile, JSON.stringify(frames));
  console.log(JSON.stringify({ times }));
}

async function forward() {
  const frames = JSON.parse(readFileSync(config.framesFile, 'utf8'));
  const sender = await open(config.url);
  const receiver = await open(config.url);
  // Both connections are known to the relay before the first frame.
  await new Promise((resolve) => setTimeout(resolve, 100));
  let left = 0;
  let arrivedAll = null;
  receiver.on('message', () => {
    if (--left === 0)
      arrivedAll();
  });
  const times = [];
  for (let i = 0; i < config.repetitions; ++i) {
    left = frames.length;
    const arrived = new Promise((resolve) => { arrivedAll = resolve; });
    const start = performance.now();
    for (const frame of frames)
      sender.send(frame);
    await arrived;
    times.push(performance.now() - start);
  }
  console.log(JSON.stringify({ times }));
  sender.terminate();
  receiver.terminate();
}

const modes = { latency, join: timedJoins, forward };
await modes[config.mode]();
