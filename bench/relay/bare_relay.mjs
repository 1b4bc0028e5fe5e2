// The bare relay of the board relay benchmark: every frame one connection
// sends goes unchanged to every other connection, nothing is read or kept.
// Prints "listening <port>" once it takes connections on loopback.
import { WebSocketServer } from 'ws';

const server = new WebSocketServer({ host: '127.0.0.1', port: 0, perMessageDeflate: false,
                                     maxPayload: 64 * 1024 * 1024 });
server.on('connection', (socket) => {
  socket.on('message', (data, isBinary) => {
    for (const other of server.clients) {
      if (other !== socket && other.readyState === other.OPEN)
        other.send(data, { binary: isBinary });
    }
  });
});
server.on('listening', () => console.log(`listening ${server.address().port}`));
